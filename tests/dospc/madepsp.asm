; A debugger's way of running code: a PSP made with 55h in memory of ours,
; its terminate address pointed at us, selected with 50h, code copied into
; it and entered. Each way of ending (4Ch, INT 20h, INT 21h 00h) must come
; back to our terminate address with our PSP current again, our stack as it
; was at our last INT 21h call and the child's return code in 4Dh, not end
; the whole run, also when the calls reach DOS through a hook of ours.
; Writes what the children print and "back", then ends with 0; a failed
; check ends with its number.
        cpu 8086
        org 100h
        mov ah, 4Ah                     ; give back all but 64 KB
        mov bx, 1000h
        int 21h
        mov al, 1
        jc fail
        mov ah, 48h                     ; the child's block: PSP and code
        mov bx, 20h
        int 21h
        mov [child], ax
        mov al, 2
        jc fail

        mov si, child_4c
        mov cx, child_4c_end - child_4c
        mov word [want_code], 0005h
        call run_child
        mov si, child_20
        mov cx, child_20_end - child_20
        mov word [want_code], 0000h
        call run_child
        mov si, child_00
        mov cx, child_00_end - child_00
        call run_child

        mov ax, 3521h                   ; once more with DOS hooked, as a
        int 21h                         ; resident program would: the calls
        mov [old21], bx                 ; reach DOS through the chain
        mov [old21 + 2], es
        mov dx, chain21
        mov ax, 2521h
        int 21h
        mov si, child_4c
        mov cx, child_4c_end - child_4c
        mov word [want_code], 0005h
        call run_child
        push ds
        lds dx, [old21]
        mov ax, 2521h
        int 21h
        pop ds

        mov dx, back_text
        mov ah, 09h
        int 21h
        mov ax, 4C00h
        int 21h

; Runs the child code at DS:SI, CX bytes, in a PSP made for it.
run_child:
        mov [code_at], si
        mov [code_length], cx
        mov dx, [child]
        mov si, dx
        add si, 20h                     ; the child's top of memory
        mov ah, 55h
        int 21h
        mov ah, 51h                     ; 55h makes the new PSP current
        int 21h
        mov al, 3
        cmp bx, [child]
        jne fail
        mov ah, 50h                     ; back to ours while we set it up
        mov bx, cs
        int 21h
        mov es, [child]
        mov al, 4
        mov bx, cs
        cmp [es:16h], bx                ; its parent is us
        jne fail
        mov ax, [child]
        add ax, 20h
        cmp [es:2], ax                  ; top of memory as SI gave it
        mov al, 5
        jne fail
        mov word [es:0Ah], ended        ; it ends back here
        mov [es:0Ch], cs
        mov di, 100h
        mov si, [code_at]
        mov cx, [code_length]
        cld
        rep movsb

        mov ah, 50h                     ; select it: our stack is noted now
        mov bx, [child]
        mov [our_sp], sp
        int 21h
        mov ax, [child]
        cli
        mov ss, ax
        mov sp, 1FEh
        sti
        mov ds, ax
        mov es, ax
        push ax
        mov ax, 100h
        push ax
        retf

ended:  mov ax, cs                      ; our stack, as before the 50h call
        mov ds, ax
        mov al, 6
        mov bx, ss
        mov cx, cs
        cmp bx, cx
        jne fail
        mov al, 7
        cmp sp, [our_sp]
        jne fail
        mov ah, 51h                     ; our PSP current again
        int 21h
        mov al, 8
        mov cx, cs
        cmp bx, cx
        jne fail
        mov ah, 4Dh
        int 21h
        cmp ax, [want_code]
        mov al, 9
        jne fail
        mov ax, 3522h                   ; INT 22h as the child's PSP held it
        int 21h
        mov al, 10
        cmp bx, ended
        jne fail
        ret

fail:   mov ah, 4Ch
        int 21h

chain21:
        jmp far [cs:old21]

; The children, copied to their PSP:100h; DS is their PSP.
child_4c:
        mov dx, 100h + (.text - child_4c)
        mov ah, 09h
        int 21h
        mov ax, 4C05h
        int 21h
.text   db "child 4Ch", 13, 10, "$"
child_4c_end:
child_20:
        mov dx, 100h + (.text - child_20)
        mov ah, 09h
        int 21h
        int 20h
.text   db "child INT 20h", 13, 10, "$"
child_20_end:
child_00:
        mov dx, 100h + (.text - child_00)
        mov ah, 09h
        int 21h
        mov ah, 00h
        int 21h
.text   db "child 00h", 13, 10, "$"
child_00_end:

back_text   db "back", 13, 10, "$"
child       dw 0
code_at     dw 0
code_length dw 0
want_code   dw 0
our_sp      dw 0
old21       dd 0
