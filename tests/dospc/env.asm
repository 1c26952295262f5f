; Writes its environment block to ENV.TXT in the current directory: each
; variable and CR LF, then the program's name from behind the block and
; CR LF. Then it says that it waits, waits for a key (INT 16h) and ends with
; return code 0.
        cpu 8086
        org 100h
        mov ah, 3Ch
        xor cx, cx
        mov dx, fname
        int 21h
        jc fail
        mov [handle], ax
        mov es, [2Ch]           ; the environment's segment, from the PSP
        xor di, di
.var:   cmp byte [es:di], 0     ; an empty string ends the variables
        je .names
        call write_string
        jmp .var
.names: add di, 3               ; past that NUL and the word 1
        call write_string
        mov bx, [handle]
        mov ah, 3Eh
        int 21h
        mov dx, waiting
        mov ah, 09h
        int 21h
        xor ah, ah
        int 16h
        mov ax, 4C00h
        int 21h
fail:   mov ax, 4C01h
        int 21h

; Writes the string at ES:DI and CR LF to the file; DI moves past its NUL.
write_string:
        mov si, di
.end:   cmp byte [es:si], 0
        je .found
        inc si
        jmp .end
.found: mov cx, si
        sub cx, di
        mov bx, [handle]
        mov dx, di
        push ds
        push es
        pop ds
        mov ah, 40h
        int 21h
        pop ds
        mov cx, 2
        mov dx, crlf
        mov ah, 40h
        int 21h
        lea di, [si + 1]
        ret

fname   db "ENV.TXT", 0
crlf    db 13, 10
waiting db "waiting for a key$"
handle  dw 0
