; Files by handle: create, write, read, seek from every origin, truncation,
; second handles, redirection, attributes, rename, erase, and the refusals.
%include "result.inc"
        begin "FILES.OUT"

        mov ah, 3Ch                     ; create
        xor cx, cx
        mov dx, data_name
        int 21h
        status "create"
        mov [h1], ax
        mov bx, ax
        mov ah, 40h
        mov cx, 26
        mov dx, alphabet
        int 21h
        result "write"
        mov ax, 4200h                   ; to 3 from the start
        xor cx, cx
        mov dx, 3
        int 21h
        result "seek start"
        word_of "dx", dx
        mov ax, 4201h                   ; 4 on from there
        xor cx, cx
        mov dx, 4
        int 21h
        result "seek current"
        mov ax, 4202h                   ; 2 back from the end
        mov cx, 0FFFFh
        mov dx, 0FFFEh
        int 21h
        result "seek end"
        mov ah, 3Fh
        mov cx, 10
        mov dx, buffer
        int 21h
        result "read at end"
        text_of "got", buffer, 2
        mov ax, 4202h                   ; past the end
        xor cx, cx
        mov dx, 10
        int 21h
        result "seek past end"
        mov ax, 4203h
        xor cx, cx
        xor dx, dx
        int 21h
        result "seek bad origin"

        mov ax, 4200h                   ; cut at 10
        xor cx, cx
        mov dx, 10
        int 21h
        mov ah, 40h
        xor cx, cx
        int 21h
        result "truncate"
        mov ax, 4202h
        xor cx, cx
        xor dx, dx
        int 21h
        result "size after"

        mov ah, 45h                     ; a second handle shares the pointer
        int 21h
        status "dup"
        mov [h2], ax
        mov ax, 4200h
        xor cx, cx
        mov dx, 1
        int 21h
        mov bx, [h2]
        mov ah, 3Fh
        mov cx, 3
        mov dx, buffer
        int 21h
        result "read dup"
        text_of "got", buffer, 3
        mov ah, 3Eh
        int 21h
        status "close dup"
        mov ah, 3Eh
        int 21h
        result "close again"

        mov ah, 45h                     ; standard output into the file
        mov bx, 1
        int 21h
        mov [h2], ax
        mov ah, 46h
        mov bx, [h1]
        mov cx, 1
        int 21h
        status "force dup"
        mov ax, 4202h
        mov bx, 1
        xor cx, cx
        xor dx, dx
        int 21h
        mov ah, 40h
        mov bx, 1
        mov cx, 4
        mov dx, tail
        int 21h
        result "write stdout"
        mov ah, 46h                     ; and back
        mov bx, [h2]
        mov cx, 1
        int 21h
        mov ah, 3Eh
        mov bx, [h2]
        int 21h
        mov ah, 3Eh
        mov bx, [h1]
        int 21h
        status "close"

        mov ax, 3D00h                   ; read what is there now
        mov dx, data_name
        int 21h
        status "open read"
        mov bx, ax
        mov ah, 3Fh
        mov cx, 40
        mov dx, buffer
        int 21h
        result "read all"
        text_of "got", buffer, 14
        mov ah, 40h
        mov cx, 1
        mov dx, buffer
        int 21h
        result "write read-only handle"
        mov ax, 4400h
        int 21h
        status "ioctl file"
        and dx, 0FFC0h                  ; not the drive bits
        word_of "info", dx
        mov ax, 5701h                   ; 2019-07-14 13:45:58
        mov cx, (13 << 11) | (45 << 5) | 29
        mov dx, ((2019 - 1980) << 9) | (7 << 5) | 14
        int 21h
        status "set time"
        mov ax, 5700h
        int 21h
        status "get time"
        word_of "time", cx
        word_of "date", dx
        mov ah, 3Eh
        int 21h

        mov ah, 3Ch                     ; read-only, on a file of its own
        xor cx, cx
        mov dx, ro_name
        int 21h
        mov bx, ax
        mov ah, 3Eh
        int 21h
        mov ax, 4301h
        mov cx, 1
        mov dx, ro_name
        int 21h
        status "set read-only"
        mov ax, 4300h
        mov dx, ro_name
        int 21h
        status "get attributes"
        word_of "attr", cx
        mov ax, 3D01h
        mov dx, ro_name
        int 21h
        call close_if_open
        status "open read-only for writing"
        mov ah, 3Ch
        xor cx, cx
        mov dx, ro_name
        int 21h
        call close_if_open
        status "create over read-only"
        mov ah, 41h
        mov dx, ro_name
        int 21h
        status "erase read-only"
        mov ax, 4301h
        mov cx, 20h
        mov dx, ro_name
        int 21h
        mov ah, 41h
        mov dx, ro_name
        int 21h
        status "erase after clearing"

        mov ah, 56h                     ; rename
        mov dx, data_name
        mov di, new_name
        int 21h
        status "rename"
        mov ah, 56h
        mov dx, data_name
        mov di, new_name
        int 21h
        result "rename missing"
        mov ah, 5Bh                     ; create new over an existing name
        xor cx, cx
        mov dx, new_name
        int 21h
        call close_if_open
        status "create new existing"
        mov ah, 41h
        mov dx, new_name
        int 21h
        status "erase"
        mov ah, 41h
        mov dx, new_name
        int 21h
        result "erase missing"
        mov ax, 3D00h
        mov dx, missing_path
        int 21h
        result "open missing path"
        mov ax, 3D05h
        mov dx, result_name
        int 21h
        result "open bad access"
        mov ah, 3Eh
        mov bx, 99
        int 21h
        result "close bad handle"
        mov ah, 3Fh
        mov bx, 15
        mov cx, 1
        mov dx, buffer
        int 21h
        result "read closed handle"

        mov ah, 5Bh                     ; extended open: create, open, replace
        xor cx, cx
        mov dx, new_name
        int 21h
        status "create new"
        mov bx, ax
        mov ah, 3Eh
        int 21h
        mov ax, 6C00h
        mov bx, 2
        xor cx, cx
        mov dx, 0001h
        mov si, new_name
        int 21h
        status "extended open"
        word_of "action", cx
        mov bx, ax
        mov ah, 3Eh
        int 21h
        mov ax, 6C00h
        mov bx, 2
        xor cx, cx
        mov dx, 0010h
        mov si, new_name
        int 21h
        call close_if_open
        result "extended create existing"
        mov ah, 41h
        mov dx, new_name
        int 21h

        xor bp, bp                      ; how many files one program can open
.more:  mov ax, 3D00h
        mov dx, result_name
        int 21h
        jc .full
        inc bp
        jmp .more
.full:  status "open until full"
        word_of "opened", bp
        finish

; Closes handle AX when the call before succeeded; keeps the flags and AX.
close_if_open:
        jc .done
        pushf
        push ax
        push bx
        mov bx, ax
        mov ah, 3Eh
        int 21h
        pop bx
        pop ax
        popf
.done:  ret

data_name    db "DATA.TXT", 0
ro_name      db "READONLY.TXT", 0
new_name     db "RENAMED.TXT", 0
missing_path db "NODIR\X.TXT", 0
result_name  db "FILES.OUT", 0
alphabet     db "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
tail         db "tail"
h1           dw 0
h2           dw 0
buffer       times 64 db 0
