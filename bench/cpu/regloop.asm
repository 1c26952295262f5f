; Register instructions only: 3000 rounds of 65536 iterations of ADD, XOR,
; DEC and JNZ, no memory touched, then the end.
        org 100h
        mov cx, 3000
.outer: xor dx, dx
.inner: add ax, bx
        xor bx, ax
        dec dx
        jnz .inner
        loop .outer
        mov ax, 4C00h
        int 21h
