; A DOS program for timing a start: its first action creates STARTED.TXT in
; the current directory, so the file's modification time is the moment the
; program began; then it ends.
        org 100h
        mov ah, 3Ch
        xor cx, cx
        mov dx, fname
        int 21h
        jc done
        mov bx, ax
        mov ah, 3Eh
        int 21h
done:   mov ax, 4C00h
        int 21h
fname:  db "STARTED.TXT", 0
