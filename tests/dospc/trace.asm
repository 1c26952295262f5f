; A debugger's single step and breakpoints. With the trap flag set, INT 1
; must come after each instruction, at our handler, with the trap flag
; clear inside it and the IP it pushed at the next instruction: a DOS call
; is one instruction, an INT of ours traps at its handler's first
; instruction (which then runs untraced), the POPF that clears the flag
; still traps. Then INT 3 (CC and CD 03, and a CC written over code as a
; debugger sets a breakpoint) must reach our handler with the IP after it.
; Ends with 0, or with the number of the first check that failed.
        cpu 8086
        org 100h
        mov ax, 2501h
        mov dx, step
        int 21h
        mov ax, 2560h
        mov dx, handler60
        int 21h
        mov ax, 2503h
        mov dx, breakpoint
        int 21h

        pushf
        pop ax
        or ah, 1
        push ax
        popf                            ; no trap after the POPF that sets it
s1:     nop
s2:     mov ax, 1234h
s3:     jmp short s4
        nop
s4:     call sub1
s5:     mov ah, 30h
s6:     int 21h
s7:     int 60h
s8:     inc ax
s9:     pushf
s10:    pop ax
s11:    and ah, 0FEh
s12:    push ax
s13:    popf
s14:    nop                             ; untraced from here

        mov al, 1
        cmp byte [tf_inside], 0
        jne fail
        mov al, 2
        cmp word [count], (want_end - want) / 2
        jne fail
        mov si, want                    ; each trap where it should be
        mov di, seen
        mov bx, want_tf
        mov cx, (want_end - want) / 2
        mov al, 10
.each:  mov dx, [si]
        cmp dx, [di]
        jne fail
        mov dl, [bx]
        cmp dl, [bx + seen_tf - want_tf]
        jne fail
        add si, 2
        add di, 2
        inc bx
        inc al
        loop .each

        mov word [count], 0             ; INT 3, both encodings
        int3
b1:     int 3
b2:     mov al, 40
        cmp word [count], 2
        jne fail
        mov al, 41
        cmp word [seen], b1
        jne fail
        mov al, 42
        cmp word [seen + 2], b2
        jne fail

        mov byte [patched], 0CCh        ; a breakpoint over an instruction
        mov byte [rewind], 1
        xor bx, bx
patched:
        inc bx                          ; runs once the handler put it back
        mov al, 43
        cmp bx, 1
        jne fail
        mov al, 44
        cmp word [count], 3
        jne fail
        mov ax, 4C00h
        int 21h

fail:   mov ah, 4Ch
        int 21h

sub1:   ret

handler60:
        inc bx                          ; runs untraced
        iret

; INT 1: notes where it was called from and whether TF was set there.
step:   push bp
        mov bp, sp
        push ax
        push bx
        pushf
        pop ax
        test ah, 1
        jz .clear
        mov byte [cs:tf_inside], 1
.clear: mov bx, [cs:count]
        cmp bx, 32
        jae .full
        mov al, [bp + 7]
        and al, 1
        mov [cs:bx + seen_tf], al
        shl bx, 1
        mov ax, [bp + 2]
        mov [cs:bx + seen], ax
        inc word [cs:count]
.full:  pop bx
        pop ax
        pop bp
        iret

; INT 3: notes the IP after the breakpoint; for the written one, puts the
; instruction back and goes on at it.
breakpoint:
        push bp
        mov bp, sp
        push ax
        push bx
        mov bx, [cs:count]
        shl bx, 1
        mov ax, [bp + 2]
        mov [cs:bx + seen], ax
        inc word [cs:count]
        cmp byte [cs:rewind], 0
        je .done
        mov byte [cs:patched], 43h      ; INC BX
        dec word [bp + 2]
.done:  pop bx
        pop ax
        pop bp
        iret

want:   dw s2, s3, s4, sub1, s5, s6, s7, handler60, s9, s10, s11, s12, s13, s14
want_end:
want_tf: db 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0  ; the flags after each: the last POPF cleared TF
tf_inside db 0
rewind  db 0
count   dw 0
seen    times 32 dw 0
seen_tf times 32 db 0
