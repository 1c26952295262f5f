; A busy loop of a known length: 2000 rounds of 65536 iterations of two
; instructions (ADD, LOOP), 262 million instructions in all, then the end.
        org 100h
        mov dx, 2000
.outer: xor cx, cx
.inner: add ax, bx
        loop .inner
        dec dx
        jnz .outer
        mov ax, 4C00h
        int 21h
