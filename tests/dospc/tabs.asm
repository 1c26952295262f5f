; The same text with TABs written one row each: through 02h, 09h, 40h to
; handle 1, 40h to CON opened by name, 06h, the BIOS teletype (INT 10h 0Eh)
; and 40h to CON set to binary; then a TAB from a column the BIOS put the
; cursor at, and one from the last stop of a row. The test reads the screen
; back (and, with handle 1 a file, the bytes it got).
        org 100h
        mov ax, 0003h                   ; mode 3, cleared
        int 10h

        mov dh, 0
        call row_start
        mov si, text
        mov cx, text_length
.by02:  mov ah, 02h
        mov dl, [si]
        int 21h
        inc si
        loop .by02

        mov dh, 1
        call row_start
        mov ah, 09h
        mov dx, text
        int 21h

        mov dh, 2
        call row_start
        mov bx, 1
        call write_text

        mov dh, 3
        call row_start
        mov ax, 3D01h                   ; CON by name, for writing
        mov dx, con_name
        int 21h
        mov [con], ax
        mov bx, ax
        call write_text

        mov dh, 4
        call row_start
        mov si, text
        mov cx, text_length
.by06:  mov ah, 06h
        mov dl, [si]
        int 21h
        inc si
        loop .by06

        mov dh, 5
        call row_start
        mov si, text
        mov cx, text_length
.by0E:  mov ah, 0Eh
        mov al, [si]
        mov bx, 0007h
        int 10h
        inc si
        loop .by0E

        mov dh, 6
        call row_start
        mov ax, 4400h                   ; CON to binary
        mov bx, [con]
        int 21h
        mov dh, 0
        or dl, 20h
        mov ax, 4401h
        int 21h
        call write_text

        mov ah, 02h                     ; cursor to row 7 column 3
        mov bh, 0
        mov dx, 0703h
        int 10h
        mov ah, 02h
        mov dl, 9
        int 21h
        mov dl, 'Q'
        int 21h

        mov ah, 02h                     ; cursor to row 8 column 76
        mov bh, 0
        mov dx, 084Ch
        int 10h
        mov ah, 02h
        mov dl, 9
        int 21h
        mov dl, 'W'
        int 21h

        mov ax, 4C00h
        int 21h

; The cursor to column 0 of row DH.
row_start:
        mov ah, 02h
        mov bh, 0
        mov dl, 0
        int 10h
        ret

; The text to handle BX with 40h.
write_text:
        mov ah, 40h
        mov cx, text_length
        mov dx, text
        int 21h
        ret

con      dw 0
con_name db "CON", 0
text     db "a", 9, "bcdefgh", 9, "X1234567", 9, "Y"
text_length equ $ - text
         db "$"
