; EXEC: a child run on the same PC (after the parent gave memory back), its
; tail, a handle it inherits, its return code through 4Dh (read once), a
; missing program, and an overlay loaded into memory the parent owns.
%include "result.inc"
        begin "EXEC.OUT"

        mov dx, child_name              ; the child, written from the bytes below
        mov si, child_start
        mov cx, child_end - child_start
        call write_file
        status "write child"

        call exec_child                 ; a .COM program owns all memory
        result "exec without memory"

        mov ah, 4Ah
        mov bx, 1000h
        push cs
        pop es
        int 21h
        status "shrink"

        mov al, [out_handle]            ; the tail names the handle to write to
        add al, '0'
        mov [tail + 2], al
        call exec_child
        status "exec"
        mov ah, 4Dh
        int 21h
        word_of "return", ax
        mov ah, 4Dh
        int 21h
        word_of "return again", ax

        mov dx, missing_name
        mov ax, 4B00h
        mov bx, params
        push cs
        pop es
        int 21h
        push cs
        pop ds
        result "exec missing"

        mov dx, overlay_name            ; an overlay: plain bytes at a segment of ours
        mov si, overlay_bytes
        mov cx, 16
        call write_file
        mov ah, 48h
        mov bx, 2
        int 21h
        status "allocate"
        mov [overlay_params], ax
        mov dx, overlay_name
        mov bx, overlay_params
        push cs
        pop es
        mov ax, 4B03h
        int 21h
        push cs
        pop ds
        status "overlay"
        push ds
        mov ds, [overlay_params]
        xor si, si
        push cs
        pop es
        mov di, overlay_copy
        mov cx, 16
        cld
        rep movsb
        pop ds
        text_of "overlay loaded", overlay_copy, 16
        finish

; EXEC of CHILD.COM with the tail; DS is the caller's again afterwards.
exec_child:
        mov [params + 4], cs
        mov [params + 8], cs
        mov [params + 12], cs
        mov dx, child_name
        mov bx, params
        push cs
        pop es
        mov ax, 4B00h
        int 21h
        push cs
        pop ds
        ret

; Creates the file DS:DX with CX bytes from DS:SI; carry on failure.
write_file:
        push cx
        mov ah, 3Ch
        xor cx, cx
        int 21h
        pop cx
        jc .done
        mov bx, ax
        mov dx, si
        mov ah, 40h
        int 21h
        mov ah, 3Eh
        int 21h
.done:  ret

child_name   db "CHILD.COM", 0
missing_name db "NOSUCH.COM", 0
overlay_name db "OVL.BIN", 0
overlay_bytes db "overlay contents"
overlay_copy times 16 db 0
overlay_params dw 0, 0
tail    db 2, " 0", 13
params  dw 0                            ; the parent's environment
        dw tail, 0
        dw 5Ch, 0
        dw 6Ch, 0

; The child: writes a line to the handle its tail names, ends with return
; code 40h plus the length of its tail.
child_start:
        mov bl, [82h]
        sub bl, '0'
        xor bh, bh
        mov ah, 40h
        mov cx, child_text_end - child_text
        mov dx, child_text - child_start + 100h
        int 21h
        mov al, [80h]
        add al, 40h
        mov ah, 4Ch
        int 21h
child_text db "the child wrote this line", 13, 10
child_text_end:
child_end:
