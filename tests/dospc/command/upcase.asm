; A filter: standard input to standard output in upper case, to its end.
        cpu 8086
        org 100h
again:  mov ah, 3Fh
        xor bx, bx
        mov cx, 128
        mov dx, buf
        int 21h
        jc done
        or ax, ax
        jz done
        mov di, ax
        mov cx, ax
        mov si, buf
up:     mov al, [si]
        cmp al, 'a'
        jb next
        cmp al, 'z'
        ja next
        sub al, 20h
        mov [si], al
next:   inc si
        loop up
        mov ah, 40h
        mov bx, 1
        mov cx, di
        mov dx, buf
        int 21h
        jmp again
done:   mov ax, 4C00h
        int 21h
buf:    times 128 db 0
