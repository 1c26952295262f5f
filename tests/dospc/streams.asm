; Copies standard input to standard output by handle (3Fh and 40h, blocks
; of 100 bytes) until a read gives 0 bytes, writes "done" and CR LF to
; handle 2, and ends with the number of reads that gave bytes.
        cpu 8086
        org 100h
        xor si, si
next:   mov ah, 3Fh
        xor bx, bx
        mov cx, 100
        mov dx, buffer
        int 21h
        jc failed
        or ax, ax
        jz done
        inc si
        mov cx, ax
        mov ah, 40h
        mov bx, 1
        mov dx, buffer
        int 21h
        jc failed
        jmp next
done:   mov ah, 40h
        mov bx, 2
        mov cx, donelen
        mov dx, donemsg
        int 21h
        mov ax, si
        mov ah, 4Ch
        int 21h
failed: mov ax, 4C63h
        int 21h
donemsg db "done", 13, 10
donelen equ $ - donemsg
buffer:
