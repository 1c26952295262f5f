; File control blocks: parsing names into them, creating, sequential and
; random records, block transfers, size, find, rename and delete.
%include "result.inc"
        begin "FCB.OUT"

        mov si, parse_cases             ; parse each text with its flags
.parse: mov al, [si]
        cmp al, 0FFh
        je .parsed
        inc si
        push si
        mov di, fcb
        mov cx, 37
        push ax
        mov al, '#'
        rep stosb
        pop ax
        mov di, fcb
        mov ah, 29h
        int 21h
        mov bx, si
        pop si
        push ax
        say "parse ["
        call put_str
        say "] al="
        pop ax
        call put_hex8
        say " used="
        mov ax, bx
        sub ax, si
        call put_hex16
        say " drive="
        mov al, [fcb]
        call put_hex8
        say " name=["
        push si
        mov si, fcb + 1
        mov cx, 11
        call put_counted
        pop si
        say "]"
        call put_eol
.skip:  lodsb
        cmp al, 0
        jne .skip
        jmp .parse
.parsed:
        mov ah, 1Ah
        mov dx, dta
        int 21h

        call fresh_fcb
        mov ah, 16h                     ; create
        mov dx, fcb
        int 21h
        byte_of "create", al
        word_of "record size", [fcb + 0Eh]
        mov di, dta                     ; two records of 128 and a short one
        mov al, 'a'
        mov cx, 128
        rep stosb
        mov ah, 15h
        mov dx, fcb
        int 21h
        byte_of "write 1", al
        mov di, dta
        mov al, 'b'
        mov cx, 128
        rep stosb
        mov ah, 15h
        mov dx, fcb
        int 21h
        byte_of "write 2", al
        byte_of "current record", [fcb + 20h]
        word_of "size", [fcb + 10h]
        mov word [fcb + 0Eh], 10        ; records of 10 from here on
        mov word [fcb + 21h], 26        ; 260 = 2 * 128 + 4
        mov word [fcb + 23h], 0
        mov di, dta
        mov al, 'c'
        mov cx, 10
        rep stosb
        mov ah, 22h
        mov dx, fcb
        int 21h
        byte_of "random write", al
        word_of "size", [fcb + 10h]
        mov ah, 10h
        mov dx, fcb
        int 21h
        byte_of "close", al

        call fresh_fcb
        mov ah, 0Fh
        mov dx, fcb
        int 21h
        byte_of "open", al
        word_of "record size", [fcb + 0Eh]
        word_of "size", [fcb + 10h]
        byte_of "drive", [fcb]
        mov ah, 14h
        mov dx, fcb
        int 21h
        byte_of "read 1", al
        text_of "data", dta, 4
        mov byte [fcb + 20h], 2         ; the third record is short
        mov ah, 14h
        mov dx, fcb
        int 21h
        byte_of "read 3", al
        mov si, dta
        mov cx, 128
        call sum_bytes
        word_of "sum", ax
        mov ah, 14h
        mov dx, fcb
        int 21h
        byte_of "read past end", al
        mov word [fcb + 0Eh], 100       ; random block: 100-byte records
        mov word [fcb + 21h], 1
        mov word [fcb + 23h], 0
        mov ah, 27h
        mov cx, 5
        mov dx, fcb
        int 21h
        byte_of "block read", al
        word_of "block read records", cx
        word_of "random record", [fcb + 21h]
        mov si, dta
        mov cx, 200
        call sum_bytes
        word_of "sum", ax
        mov word [fcb + 21h], 1         ; block write of nothing cuts the file
        mov ah, 28h
        xor cx, cx
        mov dx, fcb
        int 21h
        byte_of "block write 0", al
        word_of "size after cut", [fcb + 10h]
        mov ah, 10h
        mov dx, fcb
        int 21h
        byte_of "close", al

        call fresh_fcb
        mov word [fcb + 0Eh], 128
        mov ah, 23h
        mov dx, fcb
        int 21h
        byte_of "file size", al
        word_of "records", [fcb + 21h]
        mov word [fcb + 0Ch], 3
        mov byte [fcb + 20h], 5
        mov ah, 24h
        mov dx, fcb
        int 21h
        word_of "set random", [fcb + 21h]

        mov si, more_names              ; more files, for find, rename, delete
.more:  cmp byte [si], 0FFh
        je .found
        call fcb_of
        mov ah, 16h
        mov dx, fcb
        int 21h
        mov ah, 10h
        mov dx, fcb
        int 21h
.skip2: lodsb
        cmp al, 0
        jne .skip2
        jmp .more
.found: mov si, wild
        call fcb_of
        mov ah, 11h
        mov dx, fcb
        int 21h
        xor bp, bp
        xor di, di
.next:  cmp al, 0
        jne .end
        inc bp
        push di
        mov si, dta + 1
        mov cx, 11
        call sum_bytes
        pop di
        add di, ax
        mov ah, 12h
        mov dx, fcb
        int 21h
        jmp .next
.end:   word_of "found", bp
        word_of "sum", di
        byte_of "dta drive", [dta]

        mov si, plain                   ; G1.DOC to H1.DOC
        call fcb_of
        mov si, plain_new
        mov di, fcb + 10h
        mov ax, 2900h
        int 21h
        mov ah, 17h
        mov dx, fcb
        int 21h
        byte_of "rename plain", al
        mov si, plain_new
        call fcb_of
        mov ah, 11h
        mov dx, fcb
        int 21h
        byte_of "renamed found", al

        mov si, wild                    ; F?.TMP to G?.OLD
        call fcb_of
        mov si, new_names
        mov di, fcb + 10h
        mov ax, 2900h
        int 21h
        mov ah, 17h
        mov dx, fcb
        int 21h
        byte_of "rename", al
        mov ah, 17h
        mov dx, fcb
        int 21h
        byte_of "rename again", al
        mov si, old_wild
        call fcb_of
        mov ah, 13h
        mov dx, fcb
        int 21h
        byte_of "delete", al
        mov ah, 13h
        mov dx, fcb
        int 21h
        byte_of "delete again", al
        mov si, missing
        call fcb_of
        mov ah, 0Fh
        mov dx, fcb
        int 21h
        byte_of "open missing", al
        mov si, wild                    ; what a failed rename left
        call fcb_of
        mov ah, 13h
        mov dx, fcb
        int 21h
        finish

; The FCB of RECORDS.DAT, as parsing gives it, the rest zero.
fresh_fcb:
        mov si, rec_name
; The FCB of the name at SI.
fcb_of:
        push si
        mov di, fcb
        mov cx, 44
        xor al, al
        rep stosb
        pop si
        mov di, fcb
        mov ax, 2900h
        int 21h
        ret

; AX = the sum of CX bytes at SI.
sum_bytes:
        xor ax, ax
        xor dx, dx
.s:     jcxz .e
        mov dl, [si]
        add ax, dx
        inc si
        dec cx
        jmp .s
.e:     ret

parse_cases db 00h, "x:file.txt", 0
            db 00h, "  *.c", 0
            db 01h, ";x?.bas rest", 0
            db 00h, "verylongname.text", 0
            db 00h, "a.b.c", 0
            db 00h, "name", 9, "next", 0
            db 01h, " ,  file", 0
            db 00h, "*.*", 0
            db 00h, "[x]", 0
            db 00h, "", 0
            db 0FFh
rec_name    db "RECORDS.DAT", 0
more_names  db "F1.TMP", 0, "F2.TMP", 0, "F33.TMP", 0, "G1.DOC", 0, 0FFh
plain       db "G1.DOC", 0
plain_new   db "H1.DOC", 0
wild        db "F?.TMP", 0
new_names   db "G?.OLD", 0
old_wild    db "*.OLD", 0
missing     db "NONE.DAT", 0
fcb         times 44 db 0
dta         times 512 db 0
