; The process a program runs as: its PSP (INT 20h at 0, top of memory, the
; environment with the program's name after it, the tail and the FCBs made
; from it), the PSP functions, vectors, the version and the break flag.
%include "result.inc"
        begin "PROCESS.OUT"

        mov ah, 62h
        int 21h
        mov ax, cs
        cmp bx, ax
        call yes_no
        text_of "62h gives the PSP", answer, 1
        mov ah, 51h
        int 21h
        mov ax, cs
        cmp bx, ax
        call yes_no
        text_of "51h gives the PSP", answer, 1
        word_of "PSP:0", [0]
        mov ax, cs
        cmp [2], ax
        call above
        text_of "top of memory above the PSP", answer, 1
        word_of "PSP:50", [50h]
        byte_of "PSP:52", [52h]

        mov es, [2Ch]                   ; the environment: variables, NUL, 1, name
        xor di, di
.var:   cmp byte [es:di], 0
        je .vars_done
.skip:  inc di
        cmp byte [es:di], 0
        jne .skip
        inc di
        jmp .var
.vars_done:
        inc di
        word_of "after the variables", [es:di]
        add di, 2
        push ds
        push es
        pop ds
        mov si, di
        mov di, name_copy
        push cs
        pop es
.copy:  lodsb
        stosb
        cmp al, 0
        jne .copy
        pop ds
        text_of "program name", name_copy, 64

        byte_of "tail length", [80h]
        mov cl, [80h]
        xor ch, ch
        text_of "tail", 81h, cx
        byte_of "fcb1 drive", [5Ch]
        text_of "fcb1 name", 5Dh, 11
        byte_of "fcb2 drive", [6Ch]
        text_of "fcb2 name", 6Dh, 11

        mov ax, 2560h                   ; a vector set and read back
        mov dx, 5678h
        push ds
        mov bx, 1234h
        mov ds, bx
        int 21h
        pop ds
        mov ax, 3560h
        int 21h
        word_of "vector 60h segment", es
        word_of "vector 60h offset", bx

        mov ax, 3000h
        int 21h
        word_of "version", ax
        mov ax, 3300h
        int 21h
        byte_of "break checking", dl
        mov ax, 3301h
        mov dl, 1
        int 21h
        mov ax, 3300h
        int 21h
        byte_of "break checking set", dl
        mov ax, 3301h
        mov dl, 0
        int 21h
        mov ah, 4Dh
        int 21h
        word_of "return code before any child", ax
        finish

; answer = "1" when the last comparison was equal, else "0".
yes_no: mov byte [answer], '1'
        je .done
        mov byte [answer], '0'
.done:  ret
above:  mov byte [answer], '1'
        ja .done
        mov byte [answer], '0'
.done:  ret

answer    db 0
name_copy times 80 db 0
