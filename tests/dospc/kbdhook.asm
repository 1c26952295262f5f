; A program with its own keyboard handler: it reads each scan code from
; port 60h, keeps the make codes and chains to the BIOS, which buffers the
; key. After one key it writes the scan code its handler saw and the key
; INT 16h gave (both in hex), then exits with 0.
        org 100h
        mov ax, 3509h
        int 21h
        mov [old], bx
        mov [old+2], es
        mov dx, handler
        mov ax, 2509h
        int 21h
        mov ah, 00h
        int 16h
        push ax
        push ds
        lds dx, [old]
        mov ax, 2509h
        int 21h
        pop ds
        mov al, [seen]
        call hexbyte
        pop ax
        push ax
        mov al, ah
        call hexbyte
        pop ax
        call hexbyte
        mov ax, 4C00h
        int 21h

handler:
        push ax
        in al, 60h
        test al, 80h
        jnz .chain
        mov [cs:seen], al
.chain: pop ax
        jmp far [cs:old]

hexbyte:
        push ax
        shr al, 4
        call nibble
        pop ax
        and al, 0Fh
nibble: mov dl, al
        add dl, '0'
        cmp dl, '9'
        jbe .out
        add dl, 7
.out:   mov ah, 02h
        int 21h
        ret

seen:   db 0
old:    dd 0
