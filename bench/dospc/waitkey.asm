; Waits for a key: with WAIT defined by INT 16h 00h, otherwise by polling
; INT 16h 01h in a loop. Then the end.
        org 100h
%ifdef WAIT
        mov ah, 00h
        int 16h
%else
.poll:  mov ah, 01h
        int 16h
        jz .poll
        mov ah, 00h
        int 16h
%endif
        mov ax, 4C00h
        int 21h
