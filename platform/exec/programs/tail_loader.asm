; Starts a DOS program with its command tail byte for byte, as a menu shell's
; EXEC gives it: no command processor reads the tail, so its < > and | stay
; text (the emulator's own command line would apply them on the host).
; The loader's own tail names a data file: the program's full name (ASCIIZ),
; then the tail as a PSP holds it (a count, the bytes, a carriage return).
; It ends with the program's return code, or 255 when the program could not
; be started.
        cpu 8086
        org 100h

start:
        mov sp, stack_top
        ; Give back the memory above the loader, so that the program fits.
        mov bx, (image_end - start + 100h + 15) / 16
        mov ah, 4Ah
        int 21h

        ; The data file's name: the loader's tail, blanks skipped.
        mov si, 81h
.skip:  lodsb
        cmp al, ' '
        je .skip
        dec si
        mov dx, si
.name:  lodsb
        cmp al, ' '
        ja .name
        mov byte [si-1], 0

        mov ax, 3D00h
        int 21h
        jc failed
        mov bx, ax
        mov ah, 3Fh
        mov cx, data_size
        mov dx, data
        int 21h
        pushf
        mov ah, 3Eh
        int 21h
        popf
        jc failed

        ; The tail follows the name.
        mov di, data
        mov cx, 80
        xor al, al
        repne scasb
        jne failed
        mov [tail_offset], di
        mov [tail_segment], cs
        mov [fcb1_segment], cs
        mov [fcb2_segment], cs

        ; The two FCBs from the tail's first two words, as a command
        ; processor fills them.
        mov si, di
        inc si
        mov di, fcb1
        mov ax, 2901h
        int 21h
        mov di, fcb2
        mov ax, 2901h
        int 21h

        mov [saved_sp], sp
        mov dx, data
        mov bx, parameters
        mov ax, 4B00h
        int 21h
        ; EXEC may leave only CS and IP as they were.
        cli
        mov bx, cs
        mov ss, bx
        mov sp, [cs:saved_sp]
        sti
        mov ds, bx
        mov es, bx
        jc failed
        mov ah, 4Dh
        int 21h
        mov ah, 4Ch
        int 21h

failed:
        mov dx, message
        mov ah, 09h
        int 21h
        mov ax, 4CFFh
        int 21h

message db "The program could not be started.", 13, 10, "$"

parameters:
        dw 0                    ; the loader's environment
tail_offset dw 0
tail_segment dw 0
        dw fcb1
fcb1_segment dw 0
        dw fcb2
fcb2_segment dw 0

saved_sp dw 0
fcb1    times 37 db 0
fcb2    times 37 db 0
data_size equ 256
data    times data_size db 0
        times 128 db 0
stack_top:
image_end:
