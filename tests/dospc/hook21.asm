; A program that hooks INT 21h as resident programs do: its handler counts
; the calls and chains to the old vector, once with a far jump and once with
; PUSHF and a far call. DOS's answer must come back through either way, the
; carry flag of a failing call included. Writes "chained N" through the chain
; and ends with return code 0, or 1 when an answer was lost.
        cpu 8086
        org 100h
        mov ax, 3521h
        int 21h
        mov [old], bx
        mov [old + 2], es
        mov dx, handler
        mov ax, 2521h
        int 21h

        mov byte [by_call], 0           ; a failing open: carry and AX=2 must come back
        call open_missing
        jnc bad
        cmp ax, 2
        jne bad
        mov byte [by_call], 1
        call open_missing
        jnc bad
        cmp ax, 2
        jne bad
        mov ah, 30h                     ; and a call that works
        int 21h
        cmp al, 5
        jne bad

        mov al, [count]
        add al, '0'
        mov [digit], al
        mov dx, text
        mov ah, 09h
        int 21h
        push ds
        lds dx, [old]                   ; the old vector back
        mov ax, 2521h
        int 21h
        pop ds
        mov ax, 4C00h
        int 21h
bad:    mov ax, 4C01h
        int 21h

open_missing:
        mov dx, missing
        mov ax, 3D00h
        int 21h
        ret

handler:
        inc byte [cs:count]
        cmp byte [cs:by_call], 1
        je .call
        jmp far [cs:old]
.call:  pushf
        call far [cs:old]
        retf 2                          ; the flags DOS gave, not the caller's

old     dd 0
count   db 0
by_call db 0
missing db "NOSUCH.TXT", 0
text    db "chained "
digit   db "?", 13, 10, "$"
