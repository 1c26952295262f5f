; A runaway: says so, then loops for ever without asking for a key. Only
; Ctrl+\ ends it.
        org 100h
        mov si, text
.say:   lodsb
        or al, al
        jz .again
        mov ah, 0Eh
        int 10h
        jmp .say
.again: inc ax
        jmp .again
text:   db 'spinning', 0
