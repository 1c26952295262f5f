; Absolute disk reads and writes (INT 25h, 26h) on drives that are host
; directories: each fails with "drive not ready" (AX = 8002h, carry set)
; and, as DOS does, returns with the caller's flags still on the stack,
; called directly and through a handler that hooks INT 25h and chains on.
; Ends with return code 0, or the number of the check that failed.
        cpu 8086
        org 100h
        mov bp, sp
        mov ax, 1234h                   ; a word below the flags the call leaves
        push ax
        mov al, 2                       ; C:, sector 0, one sector into buf
        mov cx, 1
        xor dx, dx
        mov bx, buf
        int 25h
        mov bl, 1
        jnc bad                         ; a read that cannot happen must fail
        mov bl, 2
        cmp ax, 8002h
        jne bad
        popf                            ; the flags word DOS left
        pop ax
        mov bl, 3
        cmp ax, 1234h
        jne bad
        mov bl, 4
        cmp sp, bp
        jne bad

        mov ax, 5678h
        push ax
        mov al, 2
        mov cx, 1
        xor dx, dx
        mov bx, buf
        int 26h
        mov bl, 5
        jnc bad                         ; nor may a write report success
        mov bl, 6
        cmp ax, 8002h
        jne bad
        popf
        pop ax
        mov bl, 7
        cmp ax, 5678h
        jne bad

        mov ax, 3525h                   ; the same through a handler that chains
        int 21h
        mov [old], bx
        mov [old + 2], es
        mov dx, chain
        mov ax, 2525h
        int 21h
        mov ax, 9ABCh
        push ax
        mov al, 2
        mov cx, 1
        xor dx, dx
        mov bx, buf
        int 25h
        mov bl, 8
        jnc bad
        mov bl, 9
        cmp ax, 8002h
        jne bad
        popf
        pop ax
        mov bl, 10
        cmp ax, 9ABCh
        jne bad
        mov bl, 11
        cmp sp, bp
        jne bad
        mov ax, 4C00h
        int 21h
bad:    mov al, bl
        mov ah, 4Ch
        int 21h
chain:  jmp far [cs:old]
old     dd 0
buf     times 512 db 0
