; Calls DOS thousands of times with every register holding a known value and
; checks that each call gives back what it should and keeps the rest, the
; flags included: time slices that end anywhere must not change a program.
; Ends with return code 0, or 1 at the first register found changed.
        cpu 8086
        org 100h
        mov word [count], 20000
again:  mov bx, 1111h
        mov cx, 2222h
        mov dx, 3333h
        mov si, 4444h
        mov di, 5555h
        mov bp, 6666h
        mov [saved_sp], sp
        stc                             ; the call clears it
        mov ah, 4Dh
        int 21h
        jc bad
        cmp ax, 0
        jne bad
        cmp bx, 1111h
        jne bad
        cmp cx, 2222h
        jne bad
        cmp dx, 3333h
        jne bad
        cmp si, 4444h
        jne bad
        cmp di, 5555h
        jne bad
        cmp bp, 6666h
        jne bad
        cmp sp, [saved_sp]
        jne bad
        mov ax, 3000h                   ; leaves the flags as they were
        stc
        int 21h
        jnc bad
        cmp al, 5
        jne bad
        mov ax, 1234h                   ; arithmetic around the calls
        add ax, 0EDCCh
        jnz bad
        jnc bad
        dec word [count]
        jnz again
        mov ax, 4C00h
        int 21h
bad:    mov ax, 4C01h
        int 21h
count    dw 0
saved_sp dw 0
