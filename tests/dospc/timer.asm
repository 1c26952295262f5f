; The timer chain: a handler on INT 1Ch counts its calls while the program
; halts; once it has run three times the program checks that the BIOS tick
; count moved as far and that INT 1Ah reports the same count, puts the old
; vector back and exits with 0 (or the number of the check that failed).
        org 100h
        mov ax, 351Ch
        int 21h
        mov [old], bx
        mov [old+2], es
        mov ax, 0040h
        mov es, ax
        mov ax, [es:006Ch]
        mov [start], ax
        mov dx, handler
        mov ax, 251Ch
        int 21h
        sti
.wait:  hlt
        cmp word [count], 3
        jb .wait
        cli
        mov ax, [es:006Ch]
        sti
        sub ax, [start]
        mov bl, 1
        cmp ax, 3
        jb .fail
        mov ah, 00h             ; INT 1Ah gives the data area's count
        int 1Ah
        mov bl, 2
        cmp dx, [es:006Ch]
        jne .fail
        mov bl, 0
.fail:  push bx
        push ds
        lds dx, [old]
        mov ax, 251Ch
        int 21h
        pop ds
        pop ax
        mov ah, 4Ch
        int 21h

handler:
        inc word [cs:count]
        iret

count:  dw 0
start:  dw 0
old:    dd 0
