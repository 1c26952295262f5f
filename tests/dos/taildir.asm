; A DOS program for the tests: writes its command tail, then the current drive
; and directory, each ending in CR LF, to RESULT.TXT in the current directory.
; Assembled as a .COM file, or with -DEXE as an .EXE file with an MZ header.
%ifdef EXE
        ; One 512-byte page: a 32-byte header and the code, loaded at offset 0
        ; of its segment, with 64 KB allocated so that the stack fits above it.
        section header start=0
        db "MZ"
        dw 0                    ; bytes in the last page: 0 = a whole page
        dw 1                    ; pages in the file
        dw 0                    ; relocations
        dw 2                    ; header size in paragraphs
        dw 1000h                ; minimum extra paragraphs
        dw 1000h                ; maximum extra paragraphs
        dw 0                    ; SS, relative to the load segment
        dw 0FFFEh               ; SP
        dw 0                    ; checksum
        dw start                ; IP
        dw 0                    ; CS, relative to the load segment
        dw 1Ch                  ; relocation table
        dw 0                    ; overlay
        times 32 - ($ - $$) db 0
        section code follows=header vstart=0
%else
        org 100h
%endif

start:  mov ax, cs              ; the data lies in the code segment; ES keeps
        mov ds, ax              ; the program segment prefix
        mov ah, 3Ch
        xor cx, cx
        mov dx, fname
        int 21h
        jc fail
        mov bx, ax
        ; The tail: its count at PSP:80h, its bytes from PSP:81h.
        push ds
        push es
        pop ds
        xor ch, ch
        mov cl, [80h]
        mov dx, 81h
        mov ah, 40h
        int 21h
        pop ds
        call newline
        ; The current drive, as a letter, then ":\".
        mov ah, 19h
        int 21h
        add al, 'A'
        mov [drive], al
        mov ah, 40h
        mov cx, 3
        mov dx, drive
        int 21h
        ; The current directory of that drive, without the drive and root.
        push bx
        mov ah, 47h
        xor dl, dl
        mov si, dir
        int 21h
        pop bx
        mov di, dir
        xor cx, cx
.count: cmp byte [di], 0
        je .write
        inc di
        inc cx
        jmp .count
.write: mov ah, 40h
        mov dx, dir
        int 21h
        call newline
        mov ah, 3Eh
        int 21h
        mov ax, 4C00h
        int 21h
fail:   mov ax, 4C01h
        int 21h

newline:
        mov ah, 40h
        mov cx, 2
        mov dx, crlf
        int 21h
        ret

fname:  db "RESULT.TXT", 0
crlf:   db 13, 10
drive:  db "?:\"
dir:    times 68 db 0
%ifdef EXE
        times 480 - ($ - $$) db 0
%endif
