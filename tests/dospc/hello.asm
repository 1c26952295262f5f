; Writes a line through INT 21h 09h and ends with return code 7.
        cpu 8086
        org 100h
        mov dx, text
        mov ah, 09h
        int 21h
        mov ax, 4C07h
        int 21h
text    db "hello, PC", 13, 10, "$"
