; A DOS program for the tests: writes its command tail in brackets and CR LF
; to standard output (handle 1), and ends with return code 0.
        org 100h
        mov ah, 40h
        mov bx, 1
        mov cx, 1
        mov dx, open
        int 21h
        mov ah, 40h
        mov cl, [80h]
        xor ch, ch
        mov dx, 81h
        int 21h
        mov ah, 40h
        mov cx, 3
        mov dx, close
        int 21h
        mov ax, 4C00h
        int 21h
open:   db "["
close:  db "]", 13, 10
