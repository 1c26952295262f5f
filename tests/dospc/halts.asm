; Writes a star through the video BIOS, then halts five times, so that the
; BIOS runs in between (it reads the keys and counts the ticks). Ends with
; return code 0.
        cpu 8086
        org 100h
        mov ax, 0E2Ah
        int 10h
        sti
        mov cx, 5
again:  hlt
        loop again
        mov ax, 4C00h
        int 21h
