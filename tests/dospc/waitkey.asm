; Waits for two keys through INT 16h 00h and writes each one's character
; through INT 21h 02h; ends with return code 0.
        cpu 8086
        org 100h
        mov cx, 2
again:  xor ah, ah
        int 16h
        mov dl, al
        mov ah, 02h
        int 21h
        loop again
        mov ax, 4C00h
        int 21h
