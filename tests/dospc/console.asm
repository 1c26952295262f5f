; Console input and output with keys the test types: written to CON three
; ways, a buffered line, keys with and without echo, an extended key, and a
; Ctrl+C caught by the program's own INT 23h handler, after which the call
; is made again. The keys it reads, and what its handler saw, go to its
; result file. Needs keys: not run in DOSBox.
%include "result.inc"
        begin "CONSOLE.OUT"

        mov ah, 02h                     ; three ways to the screen
        mov dl, 'A'
        int 21h
        mov ah, 09h
        mov dx, dollar
        int 21h
        mov ah, 40h
        mov bx, 1
        mov cx, 3
        mov dx, by_handle
        int 21h
        result "write handle 1"

        mov ah, 0Ah                     ; a line: "abx", backspace, "c", Enter
        mov dx, line
        int 21h
        byte_of "line length", [line + 1]
        text_of "line", line + 2, 10

        mov ah, 01h                     ; a key with echo, one without
        int 21h
        byte_of "key 01h", al
        mov ah, 08h
        int 21h
        byte_of "key 08h", al
        mov ah, 08h                     ; F1: 0, then its scan code
        int 21h
        byte_of "extended", al
        mov ah, 08h
        int 21h
        byte_of "scan", al

        mov ax, 2523h                   ; our own Ctrl+C handler
        mov dx, on_break
        int 21h
        mov ah, 01h                     ; Ctrl+C first: the handler, then "z"
        int 21h
        byte_of "after break", al
        byte_of "breaks", [breaks]

        mov ah, 3Fh                     ; a line from standard input
        xor bx, bx
        mov cx, 20
        mov dx, buffer
        int 21h
        result "read handle 0"
        text_of "read", buffer, 5
        mov ah, 0Bh
        int 21h
        byte_of "key waiting", al
        mov ah, 06h                     ; direct: none waiting, ZF set
        mov dl, 0FFh
        int 21h
        jz .none
        say "direct got a key"
        jmp .said
.none:  say "direct: none"
.said:  call put_eol
        finish

on_break:
        inc byte [cs:breaks]
        iret

dollar    db "BC$"
by_handle db "DE", 10
breaks    db 0
line      db 10, 0
          times 12 db 0
buffer    times 24 db 0
