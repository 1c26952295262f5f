; Ctrl+C at one console input function, chosen by the command tail:
;   " A" 0Ah (a line), " R" 3Fh from CON, " 1" 01h, " 8" 08h, " 7" 07h,
;   " 6" 06h with DL=FFh; then "H" to hook INT 23h first with a handler
;   that counts and returns, so DOS makes the call again, or "-" not to.
; It notes "before" in BREAKS.OUT, makes the call, then what it got and the
; breaks its handler counted. A default handler ends it at the call.
; " P" and the rest: runs itself with the rest as its tail and notes, in
; PARENT.OUT, what 4Dh says of the child's end (AH 1: ended by Ctrl+C).
%include "result.inc"
        cmp byte [82h], 'P'
        jne child

        mov ah, 4Ah                     ; give memory back for the child
        mov bx, 1000h
        push cs
        pop es
        int 21h
        mov al, [83h]                   ; " P" and the rest: " " and the rest
        mov [child_tail + 2], al
        mov al, [84h]
        mov [child_tail + 3], al
        mov [params + 4], cs
        mov [params + 8], cs
        mov [params + 12], cs
        mov dx, self_name
        mov bx, params
        mov ax, 4B00h
        int 21h
        push cs
        pop ds
        begin "PARENT.OUT"
        mov ah, 4Dh
        int 21h
        word_of "child ended", ax
        finish

child:
        begin "BREAKS.OUT"
        cmp byte [83h], 'H'
        jne .asked
        mov ax, 2523h
        mov dx, on_break
        int 21h
.asked: say "before"
        call put_eol
        mov al, [82h]
        cmp al, 'A'
        je line_input
        cmp al, 'R'
        je read_con
        mov ah, 06h
        mov dl, 0FFh
        cmp al, '6'
        je key
        mov ah, 01h
        cmp al, '1'
        je key
        mov ah, 08h
        cmp al, '8'
        je key
        mov ah, 07h
key:    int 21h
        byte_of "key", al
        jmp done

line_input:
        mov ah, 0Ah
        mov dx, line
        int 21h
        text_of "line", line + 2, 10
        jmp done

read_con:
        mov ah, 3Fh
        xor bx, bx
        mov cx, 20
        mov dx, buffer
        int 21h
        result "read"
        text_of "text", buffer, 20

done:   byte_of "breaks", [breaks]
        finish

on_break:
        inc byte [cs:breaks]
        iret

breaks     db 0
self_name  db "BREAKS.COM", 0
child_tail db 3, " xx", 13
params     dw 0                         ; the parent's environment
           dw child_tail, 0
           dw 5Ch, 0
           dw 6Ch, 0
line       db 10, 0
           times 12 db 0
buffer     times 24 db 0
