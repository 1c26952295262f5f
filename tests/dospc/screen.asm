; A screen to look at in a terminal: a title in yellow on blue by the BIOS,
; a line written into video memory in white on red, the cursor under it.
; Then it waits for a key, writes "bye" through DOS and exits with the key's
; character as its return code.
        org 100h
        mov ax, 0003h
        int 10h
        mov ax, 1301h           ; "ZELMDOS TEST" at row 0, column 2, 1Eh
        mov bx, 001Eh
        mov cx, title_end - title
        mov dx, 0002h
        push cs
        pop es
        mov bp, title
        int 10h
        mov ax, 0B800h
        mov es, ax
        mov di, (2*80+10)*2
        mov si, direct
        mov ah, 4Fh
.copy:  lodsb
        or al, al
        jz .placed
        stosw
        jmp .copy
.placed:
        mov ah, 02h             ; the cursor to row 3, column 10
        mov bh, 0
        mov dx, 030Ah
        int 10h
        mov ah, 00h
        int 16h
        push ax
        mov dx, bye
        mov ah, 09h
        int 21h
        pop ax
        mov ah, 4Ch
        int 21h
title:  db 'ZELMDOS TEST'
title_end:
direct: db 'written directly', 0
bye:    db 'bye$'
