; The demo's DOS program: a blue screen with a title bar in its own colours,
; drawn through the BIOS and straight into video memory, then lines through
; DOS: the DOS version, the current directory and the command tail. Shows a
; newcomer that the menu runs DOS programs on a PC of its own, in the
; terminal. Ends with return code 0.
        cpu 8086
        org 100h

        mov ax, 0003h           ; text mode 3, cleared
        int 10h
        mov ax, 0600h           ; the whole screen white on blue
        mov bh, 1Fh
        xor cx, cx
        mov dx, 184Fh
        int 10h
        mov ax, 0600h           ; row 0 yellow on red: the title bar
        mov bh, 4Eh
        xor cx, cx
        mov dx, 004Fh
        int 10h

        ; The title, written into video memory with its attribute.
        mov ax, 0B800h
        mov es, ax
        mov di, 2 * 2
        mov si, title
        mov ah, 4Eh
.title: lodsb
        or al, al
        jz .lines
        stosw
        jmp .title

.lines: mov dx, 0200h           ; row 2, column 0
        call cursor
        mov dx, intro
        call print

        mov ah, 30h             ; DOS version: AL major, AH minor
        int 21h
        push ax
        mov dx, version
        call print
        pop ax
        push ax
        call digit              ; AL: the major version
        mov dl, '.'
        call char
        pop ax
        mov al, ah
        aam                     ; minor as two digits
        xchg al, ah
        call digit
        mov al, ah
        call digit
        mov dx, newline
        call print

        mov dx, directory       ; current drive and directory
        call print
        mov ah, 19h
        int 21h
        add al, 'A'
        mov dl, al
        call char
        mov dl, ':'
        call char
        mov dl, '\'
        call char
        mov ah, 47h
        xor dl, dl
        mov si, path
        int 21h
        mov si, path
.path:  lodsb
        or al, al
        jz .pathend
        mov dl, al
        call char
        jmp .path
.pathend:
        mov dx, newline
        call print

        mov dx, tail            ; the command tail, as the PSP holds it
        call print
        mov si, 81h
        mov cl, [80h]
        xor ch, ch
        jcxz .tailend
.tail:  lodsb
        mov dl, al
        call char
        loop .tail
.tailend:
        mov dx, closing
        call print
        mov dx, outro
        call print

        mov ax, 4C00h
        int 21h

; Sets the cursor to DH = row, DL = column.
cursor: mov ah, 02h
        xor bh, bh
        int 10h
        ret

; Prints the $-ended text at DX.
print:  mov ah, 09h
        int 21h
        ret

; Prints the character in DL.
char:   mov ah, 02h
        int 21h
        ret

; Prints AL (0-9) as a digit.
digit:  push ax
        add al, '0'
        mov dl, al
        call char
        pop ax
        ret

title   db "ZELMMENU's PC: a DOS program in your terminal", 0
intro   db "  This is HELLOPC.COM, a DOS program (16-bit real mode) running on the", 13, 10
        db "  menu's own PC, zelmdos: no DOSBox, no display needed.", 13, 10, 13, 10, "$"
version db "  DOS version:       $"
directory db "  Current directory: $"
tail    db "  Command tail:      [$"
closing db "]", 13, 10, "$"
outro   db 13, 10, "  Batch files run on the PC's own command interpreter: try the BATCH item.", 13, 10
        db "  In Special Functions, the DOS window runs lines such as", 13, 10
        db "      HELLOPC.COM one two > OUT.TXT", 13, 10
        db "  with the host shell's redirections and pipes around the program.", 13, 10, "$"
newline db 13, 10, "$"
path:
        times 65 db 0
