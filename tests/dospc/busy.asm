; A runaway: an endless loop that never asks for a key. Only Ctrl+\ ends it.
        org 100h
.again: inc ax
        jmp .again
