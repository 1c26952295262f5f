; Writes 66 lines "line 01" to "line 66" through INT 21h 09h, more than the
; screen holds, and ends with return code 0.
        cpu 8086
        org 100h
        mov cx, 66
again:  mov dx, text
        mov ah, 09h
        int 21h
        inc byte [digits+1]
        cmp byte [digits+1], '9'
        jbe same
        mov byte [digits+1], '0'
        inc byte [digits]
same:   loop again
        mov ax, 4C00h
        int 21h
text    db "line "
digits  db "01", 13, 10, "$"
