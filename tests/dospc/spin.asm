; Writes "working" and CR LF to handle 1, then works for ever without
; another DOS call.
        cpu 8086
        org 100h
        mov ah, 40h
        mov bx, 1
        mov cx, textlen
        mov dx, text
        int 21h
again:  jmp again
text    db "working", 13, 10
textlen equ $ - text
