; Asks for graphics mode 13h. With a command tail it first writes the tail
; through DOS, so it has written something by then. A PC that goes on after
; the request ends it with 7.
        org 100h
        mov cl, [80h]
        or cl, cl
        jz .graphics
        xor ch, ch
        mov si, 81h
.say:   lodsb
        mov dl, al
        mov ah, 02h
        int 21h
        loop .say
.graphics:
        mov ax, 0013h
        int 10h
        mov ax, 4C07h
        int 21h
