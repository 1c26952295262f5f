; The mouse driver: reset, then the position and button count after one
; click, written as "buttons x y presses" in hex words through DOS. Exit
; code 1 when no driver answers the reset.
        org 100h
        mov ax, 0000h
        int 33h
        cmp ax, 0FFFFh
        mov al, 1
        jne .done
        mov ah, 00h             ; the test clicks, then types a key
        int 16h
        mov ax, 0003h
        int 33h
        push dx
        push cx
        mov ax, bx
        call hex
        pop ax
        call hex
        pop ax
        call hex
        mov ax, 0005h
        mov bx, 0
        int 33h
        mov ax, bx
        call hex
        mov al, 0
.done:  mov ah, 4Ch
        int 21h

%include "console_hex.inc"
