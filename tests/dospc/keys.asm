; Keys through INT 16h: waits for three keys, polling for the first with
; function 01h and reading the others with 00h and 10h, and writes each as
; four hex digits and a blank through DOS. The exit code is the number of
; keys the buffer still holds afterwards (0).
        org 100h
.poll:  mov ah, 01h
        int 16h
        jz .poll
        mov ah, 00h
        int 16h
        call hex
        mov ah, 00h
        int 16h
        call hex
        mov ah, 10h
        int 16h
        call hex
        mov ah, 01h
        int 16h
        mov al, 0
        jz .done
        mov al, 1
.done:  mov ah, 4Ch
        int 21h

%include "console_hex.inc"
