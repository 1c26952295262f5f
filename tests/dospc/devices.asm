; CON, NUL, PRN and AUX are devices in every directory; the standard
; handles; IOCTL on devices, files and drives.
%include "result.inc"
        begin "DEVICES.OUT"

        xor bx, bx                      ; the standard handles
.std:   mov ax, 4400h
        int 21h
        say "handle "
        mov al, bl
        call put_hex8
        say " info="
        mov ax, dx
        call put_hex16
        call put_eol
        inc bx
        cmp bx, 5
        jb .std

        mov si, device_names
.dev:   cmp byte [si], 0FFh
        je .devs_done
        mov dx, si
        mov ax, 3D02h
        int 21h
        push si
        say "open "
        call put_str
        pop si
        status ""
        jc .next
        mov bx, ax
        mov ax, 4400h
        int 21h
        word_of "info", dx
        mov ah, 40h
        mov cx, 3
        mov dx, device_names
        int 21h
        result "write"
        mov ax, 4407h
        int 21h
        byte_of "output status", al
        mov ah, 3Eh
        int 21h
.next:  lodsb
        cmp al, 0
        jne .next
        jmp .dev
.devs_done:

        mov ah, 3Ch                     ; creating a device makes no file
        xor cx, cx
        mov dx, nul_txt
        int 21h
        status "create nul.txt"
        mov bx, ax
        mov ah, 3Fh
        mov cx, 10
        mov dx, buffer
        int 21h
        result "read nul"
        mov ah, 3Eh
        int 21h
        mov ah, 1Ah
        mov dx, dta
        int 21h
        mov ah, 4Eh
        xor cx, cx
        mov dx, any_txt
        int 21h
        result "files made"

        mov ah, 3Ch                     ; a file, for IOCTL
        xor cx, cx
        mov dx, file_name
        int 21h
        mov bx, ax
        mov ax, 4400h
        int 21h
        and dx, 0FFC0h
        word_of "new file info", dx
        mov ah, 40h
        mov cx, 3
        mov dx, device_names
        int 21h
        mov ax, 4400h
        int 21h
        and dx, 0FFC0h
        word_of "written file info", dx
        mov ax, 4200h
        xor cx, cx
        xor dx, dx
        int 21h
        mov ax, 4406h
        int 21h
        byte_of "input status", al
        mov ax, 4202h
        xor cx, cx
        xor dx, dx
        int 21h
        mov ax, 4406h
        int 21h
        byte_of "input status at end", al
        mov ax, 4401h
        xor dx, dx
        int 21h
        result "set info of a file"
        mov ah, 3Eh
        int 21h
        mov ah, 41h
        mov dx, file_name
        int 21h

        mov ax, 4408h                   ; the current drive is fixed
        xor bl, bl
        int 21h
        result "removable"
        mov ax, 4408h
        mov bl, 26
        int 21h
        result "removable bad drive"
        mov ax, 44FFh
        xor bx, bx
        int 21h
        result "ioctl bad function"
        mov ah, 41h
        mov dx, nul_name
        int 21h
        status "erase nul"
        finish

device_names db "NUL", 0, "CON", 0, "PRN", 0, "AUX", 0, "nul.txt", 0, "SUB\CON", 0
             db "LPT1", 0, "COM1", 0, 0FFh
nul_txt      db "NUL.TXT", 0
nul_name     db "NUL", 0
any_txt      db "*.TXT", 0
file_name    db "PLAIN.DAT", 0
buffer       times 16 db 0
dta          times 64 db 0
