; A 50-row screen to look at in a terminal: mode 3, then the 8-line font
; (INT 10h AX=1112h). Row 0 says what the BIOS data area's row count (0484h)
; and the font information (AX=1130h: CX the height, DX the last row) are;
; row 30 has "BLINK" in yellow with the blink bit (attribute 8Eh), row 49
; "LAST ROW 50", each placed with INT 10h 02h. Then it waits for a key and
; exits with the key's character as its return code.
        org 100h
        mov ax, 0003h
        int 10h
        mov ax, 1112h
        mov bl, 0
        int 10h
        mov dx, rows_text
        mov ah, 09h
        int 21h
        push ds
        mov ax, 0040h
        mov ds, ax
        mov al, [0084h]
        pop ds
        xor ah, ah
        call hex
        mov ax, 1130h
        mov bh, 0
        push bp
        int 10h
        pop bp
        push dx
        mov dx, font_text
        mov ah, 09h
        int 21h
        mov ax, cx
        call hex
        pop ax
        xor ah, ah
        call hex

        mov ah, 02h             ; row 30, column 4: "BLINK", attribute 8Eh
        mov bh, 0
        mov dx, 1E04h
        int 10h
        mov si, blink_text
.blink: lodsb
        or al, al
        jz .last
        mov ah, 09h
        mov bx, 008Eh
        mov cx, 1
        int 10h
        inc dl
        mov ah, 02h
        int 10h
        jmp .blink
.last:  mov ah, 02h             ; row 49, column 0
        mov bh, 0
        mov dx, 3100h
        int 10h
        mov dx, last_text
        mov ah, 09h
        int 21h
        mov ah, 00h
        int 16h
        mov ah, 4Ch
        int 21h

%include "console_hex.inc"

rows_text:  db 'ROWS-1 $'
font_text:  db 'FONT $'
blink_text: db 'BLINK', 0
last_text:  db 'LAST ROW 50$'
