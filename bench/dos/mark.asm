; For the start benchmark: makes MARK.TXT in the current directory as its
; first act, then ends.
        cpu 8086
        org 100h
        mov ah, 3Ch
        xor cx, cx
        mov dx, name
        int 21h
        mov ax, 4C00h
        int 21h
name    db "MARK.TXT", 0
