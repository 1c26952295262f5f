; A DOS program for the tests: copies standard input (handle 0) to standard
; output (handle 1) until a read gives no bytes, and ends with return code 0.
        org 100h
next:   mov ah, 3Fh
        xor bx, bx
        mov cx, 128
        mov dx, buffer
        int 21h
        jc done
        or ax, ax
        jz done
        mov cx, ax
        mov ah, 40h
        mov bx, 1
        mov dx, buffer
        int 21h
        jmp next
done:   mov ax, 4C00h
        int 21h
buffer:
