; Ends with the return code its tail gives in decimal ("RETCODE 3").
        cpu 8086
        org 100h
        mov si, 81h
skip:   lodsb
        cmp al, ' '
        je skip
        xor bx, bx
digit:  cmp al, '0'
        jb out
        cmp al, '9'
        ja out
        sub al, '0'
        mov ah, 0
        push ax
        mov ax, bx
        mov cx, 10
        mul cx
        pop cx
        add ax, cx
        mov bx, ax
        lodsb
        jmp digit
out:    mov al, bl
        mov ah, 4Ch
        int 21h
