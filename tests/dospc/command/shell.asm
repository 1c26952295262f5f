; Runs lines the way programs with a "DOS shell" do: EXEC of COMSPEC with
; "/C line", then INT 2Eh; ends with the code the first one returned.
        cpu 8086
        org 100h
        mov sp, 0FFEh
        mov ah, 4Ah                     ; keep 4 KB, the rest for the children
        mov bx, 100h
        int 21h
        mov [params + 4], cs
        mov [params + 8], cs
        mov [params + 12], cs
        mov dx, comspec
        mov bx, params
        mov ax, 4B00h
        int 21h
        push cs                         ; EXEC keeps no register but CS:IP
        pop ds
        mov ah, 4Dh
        int 21h
        mov [code], al
        mov si, line
        int 2Eh
        push cs
        pop ds
        mov al, [code]
        mov ah, 4Ch
        int 21h
code    db 0
comspec db "C:\COMMAND.COM", 0
tail    db .end - .text
.text   db " /C ECHO child|UPCASE"
.end    db 13
line    db .end - .text
.text   db "ECHO via 2E>2E.TXT"
.end    db 13
params  dw 0, tail, 0, 5Ch, 0, 6Ch, 0
