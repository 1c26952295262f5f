; Find first and next with the DTA: the fields of a found entry, the
; attribute mask, wildcards, and the end of a search. Where several entries
; match, the count and a sum of their names' bytes are written, so that the
; order a directory keeps does not matter.
%include "result.inc"
        begin "FIND.OUT"

        mov ah, 39h
        mov dx, dir
        int 21h
        mov ah, 3Bh
        mov dx, dir
        int 21h
        mov si, names                   ; the files, each with its length as data
.make:  cmp byte [si], 0
        je .made
        mov dx, si
        mov ah, 3Ch
        xor cx, cx
        int 21h
        mov bx, ax
        mov cx, si                      ; the name's length is the file's
        call strlen
        mov ah, 40h
        mov dx, names
        int 21h
        mov ah, 3Eh
        int 21h
        add si, cx
        inc si
        jmp .make
.made:  mov ax, 4301h
        mov cx, 02h
        mov dx, hidden
        int 21h
        mov ah, 39h
        mov dx, subdir
        int 21h

        mov ah, 1Ah
        mov dx, dta
        int 21h
        mov ah, 2Fh
        int 21h
        cmp bx, dta
        jne .baddta
        say "dta set"
        call put_eol
.baddta:
        mov ah, 4Eh                     ; one entry: all its fields
        xor cx, cx
        mov dx, pattern_one
        int 21h
        status "find one"
        byte_of "attr", [dta + 15h]
        word_of "size", [dta + 1Ah]
        text_of "name", dta + 1Eh, 13
        mov ah, 4Fh
        int 21h
        result "next after one"

        mov dx, pattern_txt
        xor cx, cx
        call count
        mov dx, pattern_all
        xor cx, cx
        call count
        mov dx, pattern_all
        mov cx, 02h
        call count
        mov dx, pattern_all
        mov cx, 10h
        call count
        mov dx, pattern_q
        xor cx, cx
        call count
        mov dx, pattern_noext
        mov cx, 10h
        call count
        mov dx, pattern_dots
        mov cx, 10h
        call count

        mov ah, 4Eh
        xor cx, cx
        mov dx, pattern_none
        int 21h
        result "find nothing"
        mov ah, 4Eh
        xor cx, cx
        mov dx, pattern_nodir
        int 21h
        result "find in missing dir"
        mov ah, 4Eh                     ; the directory itself, from its parent
        mov cx, 10h
        mov dx, pattern_parent
        int 21h
        status "find dir"
        byte_of "attr", [dta + 15h]
        text_of "name", dta + 1Eh, 13
        finish

; Counts the entries pattern DX and mask CX find: "count=XXXX sum=XXXX".
count:
        push dx
        mov ah, 4Eh
        int 21h
        xor bp, bp
        xor di, di
.next:  jc .end
        inc bp
        mov si, dta + 1Eh
.sum:   lodsb
        cmp al, 0
        je .summed
        xor ah, ah
        add di, ax
        jmp .sum
.summed:
        mov ah, 4Fh
        int 21h
        jmp .next
.end:   pop si
        say "pattern="
        call put_str
        mov ax, bp
        say " count="
        call put_hex16
        say " sum="
        mov ax, di
        call put_hex16
        call put_eol
        ret

; CX = length of the ASCIIZ text at CX.
strlen:
        push di
        mov di, cx
        xor cx, cx
.l:     cmp byte [di], 0
        je .e
        inc di
        inc cx
        jmp .l
.e:     pop di
        ret

dir            db "FINDDIR", 0
names          db "ONE.TXT", 0, "TWO.TXT", 0, "THREE.DAT", 0, "NOEXT", 0
               db "A1.TXT", 0, "A22.TXT", 0
hidden         db "HIDE.TXT", 0, 0
subdir         db "SUB.TXT", 0
pattern_one    db "THREE.*", 0
pattern_txt    db "*.TXT", 0
pattern_all    db "*.*", 0
pattern_q      db "A?.TXT", 0
pattern_noext  db "*.", 0
pattern_dots   db "..", 0
pattern_none   db "*.XYZ", 0
pattern_nodir  db "NODIR\*.*", 0
pattern_parent db "..\FINDDIR", 0
dta            times 128 db 0
