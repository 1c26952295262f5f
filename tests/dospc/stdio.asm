; The character functions on standard input and output: one line with 0Ah
; (its echo, then "[line]" CR LF), then characters with 08h written back
; with 02h until a Ctrl+Z. Ends with the number of those characters.
        cpu 8086
        org 100h
        mov byte [line], 20
        mov dx, line
        mov ah, 0Ah
        int 21h
        mov dl, '['
        mov ah, 02h
        int 21h
        mov cl, [line+1]
        xor ch, ch
        mov dx, line+2
        mov bx, 1
        mov ah, 40h
        int 21h
        mov dx, close
        mov ah, 09h
        int 21h
        xor si, si
char:   mov ah, 08h
        int 21h
        cmp al, 1Ah
        je ended
        mov dl, al
        mov ah, 02h
        int 21h
        inc si
        jmp char
ended:  mov ax, si
        mov ah, 4Ch
        int 21h
close   db "]", 13, 10, "$"
line:
