; A busy program with a hardware interrupt hooked, which never calls a
; service while it waits: the interrupt must come to it while it computes.
; The command tail's first letter says which:
;   8  INT 8, chained with a far jump: counts its calls until 3, then checks
;      that the BIOS behind it counted as many ticks
;   P  INT 8, chained as a C handler does (PUSHF, far call, IRET): the same
;   C  INT 1Ch: its handler sets a flag the program waits for in a tight
;      loop, three times
;   S  INT 1Ch counting, while the program switches stacks without CLI as
;      fast as it can (MOV SS, then MOV SP): no interrupt may come between
;      the two, where its frame would land beside both stacks
;   9  INT 9: its handler keeps the make code from port 60h and chains; the
;      program computes until it has one, then reads the key with INT 16h
;      and writes the scan code seen and the key, in hex
; Ends with 0, or the number of the check that failed: 1 the BIOS counted
; fewer ticks than the handler, 2 no such letter, 3 the passes counted in a
; register and in memory differ, 4 a frame landed beside the stacks.
        cpu 8086
        org 100h
        mov si, 81h
.blank: lodsb
        cmp al, ' '
        je .blank
        mov bx, hook8
        mov ah, 08h
        cmp al, '8'
        je install
        mov bx, hook8_call
        cmp al, 'P'
        je install
        mov bx, hook1c
        mov ah, 1Ch
        cmp al, 'C'
        je install
        mov bx, hook_count
        cmp al, 'S'
        je install
        mov bx, hook9
        mov ah, 09h
        cmp al, '9'
        je install
        mov ax, 4C02h
        int 21h

install:
        mov [vector], ah
        mov [letter], al
        mov [handler], bx
        mov al, ah
        mov ah, 35h
        int 21h
        mov [old], bx
        mov [old+2], es
        mov ax, 0040h
        mov es, ax
        mov ax, [es:006Ch]
        mov [start], ax
        mov dx, [handler]
        mov al, [vector]
        mov ah, 25h
        int 21h
        sti
        cmp byte [letter], 'C'
        je wait_flags
        cmp byte [letter], '9'
        je wait_key
        cmp byte [letter], 'S'
        je switch_stacks

; Computes (sums and stores words of a table) until the handler ran 3 times,
; counting its passes twice, in a register and in memory: an instruction
; made twice where the engine was stopped would set them apart.
compute:
        xor di, di
.pass:  call work
        inc word [passes]
        inc di
        cmp di, [passes]
        jne .twice
        cmp word [count], 3
        jb .pass
        cli
        mov ax, [es:006Ch]
        sti
        sub ax, [start]
        mov bl, 1
        cmp ax, [count]
        jb done
        mov bl, 0
        jmp done
.twice: mov bl, 3
        jmp done

; A tight loop on a flag only the handler sets, three times over.
wait_flags:
        mov cx, 3
.again: mov byte [flag], 0
.spin:  cmp byte [flag], 0
        je .spin
        loop .again
        mov bl, 0
        jmp done

; Two stacks that meet at one place: CS:8000h seen as SS=CS, SP=8000h and as
; SS=CS+100h, SP=7000h. A frame pushed between MOV SS and MOV SP goes to
; CS:7000h or CS:9000h, just below which lie guard bytes.
switch_stacks:
        push es
        push ds
        pop es
        mov di, 7000h - 16
        call fill_guard
        mov di, 9000h - 16
        call fill_guard
        pop es
        mov si, sp
        mov ax, cs
        mov cx, ax
        add cx, 100h
        mov bx, 8000h
        mov dx, 7000h
.again: mov ss, ax
        mov sp, bx
        mov ss, cx
        mov sp, dx
        cmp word [count], 6
        jb .again
        mov ss, ax
        mov sp, si
        mov bl, 4
        mov di, 7000h - 16
        call check_guard
        jne done
        mov di, 9000h - 16
        call check_guard
        jne done
        mov bl, 0
        jmp done

fill_guard:
        mov cx, 16
        mov al, 5Ah
        rep stosb
        ret

; ZF set when the 16 guard bytes at DS:DI are as filled.
check_guard:
        mov cx, 16
.byte:  cmp byte [di], 5Ah
        jne .out
        inc di
        loop .byte
        cmp cx, cx
.out:   ret

wait_key:
        call work
        cmp byte [seen], 0
        je wait_key
        mov ah, 00h
        int 16h
        push ax
        mov al, [seen]
        call hexbyte
        pop ax
        push ax
        mov al, ah
        call hexbyte
        pop ax
        call hexbyte
        mov bl, 0

done:   push bx
        push ds
        mov al, [vector]
        lds dx, [old]
        mov ah, 25h
        int 21h
        pop ds
        pop ax
        mov ah, 4Ch
        int 21h

; One pass of work over memory: the registers and the table change, no
; service is called.
work:   mov si, table
        mov cx, 64
.next:  mov ax, [si]
        add ax, cx
        mov [si], ax
        add si, 2
        loop .next
        ret

hook8:
        inc word [cs:count]
        jmp far [cs:old]

hook8_call:
        pushf
        call far [cs:old]
        inc word [cs:count]
        iret

hook_count:
        inc word [cs:count]
        iret

hook1c:
        mov byte [cs:flag], 1
        iret

hook9:
        push ax
        in al, 60h
        test al, 80h
        jnz .chain
        mov [cs:seen], al
.chain: pop ax
        jmp far [cs:old]

hexbyte:
        push ax
        mov cl, 4
        shr al, cl
        call nibble
        pop ax
        and al, 0Fh
nibble: mov dl, al
        add dl, '0'
        cmp dl, '9'
        jbe .out
        add dl, 7
.out:   mov ah, 02h
        int 21h
        ret

vector:  db 0
letter:  db 0
flag:    db 0
seen:    db 0
handler: dw 0
count:   dw 0
passes:  dw 0
start:   dw 0
old:     dd 0
table:   times 64 dw 0
