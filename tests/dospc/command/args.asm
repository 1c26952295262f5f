; Shows its command tail in brackets and the first FCB's name, then ends.
        cpu 8086
        org 100h
        mov ah, 2
        mov dl, '['
        int 21h
        mov cl, [80h]
        xor ch, ch
        mov si, 81h
        jcxz close
show:   lodsb
        mov dl, al
        mov ah, 2
        int 21h
        loop show
close:  mov dx, middle
        mov ah, 9
        int 21h
        mov si, 5Dh
        mov cx, 11
fcb:    lodsb
        mov dl, al
        mov ah, 2
        int 21h
        loop fcb
        mov dx, ending
        mov ah, 9
        int 21h
        mov ax, 4C00h
        int 21h
middle  db "] fcb=", "$"
ending  db 13, 10, "$"
