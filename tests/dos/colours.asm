; A DOS program for the tests: "COLOURED" in yellow on blue (1Eh) written
; straight into video memory at row 4, column 10, the cursor then put on
; row 6; ends with return code 0.
        org 100h
        mov ax, 0B800h
        mov es, ax
        mov di, (4 * 80 + 10) * 2
        mov si, text
        mov ah, 1Eh
.next:  lodsb
        or al, al
        jz .done
        stosw
        jmp .next
.done:  mov ah, 02h
        xor bh, bh
        mov dx, 0600h
        int 10h
        mov ax, 4C00h
        int 21h
text:   db "COLOURED", 0
