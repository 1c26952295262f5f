; Video services as a text program uses them: a string with its own
; attributes, a scrolled window, direct writes into B800h, the teletype,
; the cursor. The test reads the screen back.
        org 100h
        mov ax, 0003h           ; mode 3, cleared
        int 10h
        mov ax, 1302h           ; cells with attributes, at row 0 col 0
        mov bx, 0
        mov cx, 3
        mov dx, 0000h
        push cs
        pop es
        mov bp, cells
        int 10h
        mov ax, 0B800h          ; direct: "Z" in white on red at row 1 col 79
        mov es, ax
        mov word [es:(1*80+79)*2], 4F5Ah
        mov ah, 02h             ; cursor to row 5 col 0, then a teletype line
        mov bh, 0
        mov dx, 0500h
        int 10h
        mov si, line
.next:  lodsb
        or al, al
        jz .scroll
        mov ah, 0Eh
        int 10h
        jmp .next
.scroll:
        mov ax, 0601h           ; rows 5-6, columns 0-4, up one line, white on blue
        mov bh, 17h
        mov cx, 0500h
        mov dx, 0604h
        int 10h
        mov ah, 03h             ; where the cursor is now, as the exit code (row)
        mov bh, 0
        int 10h
        mov al, dh
        mov ah, 4Ch
        int 21h
cells:  db 'A', 1Eh, 'B', 2Fh, 'C', 70h
line:   db 'hello', 13, 10, 'world', 0
