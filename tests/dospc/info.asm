; Information services: country, code page, date and time checks, version,
; and the extended error after each kind of failure.
%include "result.inc"
        begin "INFO.OUT"

        mov ax, 3800h
        mov dx, country
        int 21h
        result "country"
        word_of "code", bx
        word_of "date format", [country]
        text_of "currency", country + 2, 5
        text_of "thousands", country + 7, 1
        text_of "decimal", country + 9, 1
        text_of "date separator", country + 0Bh, 1
        text_of "time separator", country + 0Dh, 1
        byte_of "digits", [country + 10h]
        byte_of "time format", [country + 11h]
        mov ax, 6601h
        int 21h
        status "code page"
        word_of "active", bx
        word_of "system", dx

        mov si, dates                   ; set date: checked, not kept
.date:  cmp word [si], 0
        je .dates_done
        mov cx, [si]
        mov dx, [si + 2]
        mov ah, 2Bh
        int 21h
        call date_line
        add si, 4
        jmp .date
.dates_done:
        mov si, times_
.time:  cmp word [si], 0FFFFh
        je .times_done
        mov cx, [si]
        mov dx, [si + 2]
        mov ah, 2Dh
        int 21h
        call time_line
        add si, 4
        jmp .time
.times_done:
        mov ah, 2Ah
        int 21h
        cmp cx, 2020
        jb .bad
        cmp dh, 1
        jb .bad
        cmp dh, 12
        ja .bad
        cmp al, 6
        ja .bad
        say "date in range"
        jmp .said
.bad:   say "date out of range"
.said:  call put_eol

        mov si, failures                ; each refusal and its extended error
.fail:  cmp byte [si], 0
        je .fails_done
        mov ah, [si]
        mov al, [si + 1]
        lea dx, [si + 2]
        xor cx, cx
        int 21h
        push si
        mov ah, 59h
        xor bx, bx
        int 21h
        pop si
        push ax
        say "error "
        pop ax
        call put_hex16
        say " class="
        mov al, bh
        call put_hex8
        say " action="
        mov al, bl
        call put_hex8
        say " locus="
        mov al, ch
        call put_hex8
        call put_eol
        add si, 2
.skip:  lodsb
        cmp al, 0
        jne .skip
        jmp .fail
.fails_done:
        finish

; "set date CX DX al=AL" and "set time CX DX al=AL" on a line each.
date_line:
        push ax
        say "set date "
        jmp values
time_line:
        push ax
        say "set time "
values: mov ax, cx
        call put_hex16
        say " "
        mov ax, dx
        call put_hex16
        say " al="
        pop ax
        call put_hex8
        call put_eol
        ret

dates    dw 2024, 0x021D, 2023, 0x021D, 1979, 0x0101, 2024, 0x0D01, 2099, 0x0C1F, 0
times_   dw 0x173B, 0x3B63, 0x1800, 0x0000, 0x0000, 0x3C00, 0x0000, 0x0064, 0xFFFF
failures db 3Dh, 00h, "MISSING.TXT", 0
         db 3Dh, 00h, "NODIR\X.TXT", 0
         db 3Bh, 00h, "NODIR", 0
         db 39h, 00h, "NODIR\X", 0
         db 41h, 00h, "MISSING.TXT", 0
         db 3Ah, 00h, "NODIR", 0
         db 0
country  times 34 db 0
