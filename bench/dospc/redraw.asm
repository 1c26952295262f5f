; Rewrites the whole screen in a tight loop, directly in video memory: 3000
; screens, each of one character and colour different from the last, then
; the end. What reaches the terminal is what the renderer makes of it.
        org 100h
        mov ax, 0B800h
        mov es, ax
        mov bp, 30000
        mov ax, 1F41h
.frame: xor di, di
        mov cx, 2000
        rep stosw
        inc al
        cmp al, 'Z'
        jbe .same
        mov al, 'A'
        add ah, 10h
.same:  dec bp
        jnz .frame
        mov ax, 4C00h
        int 21h
