; Waits for a key (DOS 08h, which Ctrl+C breaks) and ends with its code.
        cpu 8086
        org 100h
        mov ah, 08h
        int 21h
        mov ah, 4Ch
        int 21h
