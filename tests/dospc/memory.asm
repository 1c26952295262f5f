; Memory allocation: shrinking the program's own block, allocating, the
; memory control block in front of a block, the errors for too much memory
; and for a segment that is no block, growing and shrinking in place, and
; the allocation strategies.
%include "result.inc"
        begin "MEMORY.OUT"

        mov ah, 4Ah                     ; the .COM program owns all memory: keep 64 KB
        mov bx, 1000h
        push cs
        pop es
        int 21h
        status "shrink own"

        mov ah, 48h                     ; 100h paragraphs
        mov bx, 100h
        int 21h
        status "allocate"
        mov [block], ax
        dec ax                          ; its header, one paragraph below
        mov es, ax
        mov al, [es:0]
        cmp al, 'M'
        je .kind_ok
        cmp al, 'Z'
        je .kind_ok
        mov al, '?'
.kind_ok:
        mov [kind], al
        text_of "header kind M or Z", kind, 1
        mov ax, [es:1]
        mov dx, cs
        cmp ax, dx
        mov al, '1'
        je .owner
        mov al, '0'
.owner: mov [kind], al
        text_of "owned by the program", kind, 1
        word_of "size", [es:3]

        mov ah, 48h                     ; more than there is
        mov bx, 0FFFFh
        int 21h
        result "allocate too much"
        cmp bx, 100h
        mov al, '1'
        ja .largest
        mov al, '0'
.largest:
        mov [kind], al
        text_of "largest reported", kind, 1

        mov es, [block]                 ; grow far beyond memory
        mov ah, 4Ah
        mov bx, 0FFFFh
        int 21h
        result "grow too much"
        mov es, [block]                 ; grow a little: the memory above is free
        mov ah, 4Ah
        mov bx, 200h
        int 21h
        status "grow in place"
        mov ax, [block]
        dec ax
        mov es, ax
        word_of "grown size", [es:3]
        mov es, [block]
        mov ah, 4Ah
        mov bx, 10h
        int 21h
        status "shrink"
        mov ax, [block]
        dec ax
        mov es, ax
        word_of "shrunk size", [es:3]

        mov es, [block]
        mov ah, 49h
        int 21h
        status "free"
        mov ax, cs                      ; the PSP's second paragraph is no block
        inc ax
        mov es, ax
        mov ah, 49h
        int 21h
        result "free no block"
        mov ax, cs
        add ax, 10h
        mov es, ax
        mov ah, 4Ah
        mov bx, 10h
        int 21h
        result "resize no block"

        clc                             ; what a failed call left is no answer
        mov ax, 5800h
        int 21h
        result "strategy"
        mov ax, 5801h                   ; last fit
        mov bx, 2
        int 21h
        status "set last fit"
        mov ax, 5800h
        int 21h
        result "strategy now"
        mov ah, 48h
        mov bx, 10h
        int 21h
        status "allocate last fit"
        mov [high_block], ax
        mov ax, 5801h
        xor bx, bx
        int 21h
        status "set first fit"
        mov ah, 48h
        mov bx, 10h
        int 21h
        status "allocate first fit"
        cmp ax, [high_block]
        mov al, '1'
        jb .order
        mov al, '0'
.order: mov [kind], al
        text_of "last fit lies above first fit", kind, 1
        finish

block      dw 0
high_block dw 0
kind       db 0
