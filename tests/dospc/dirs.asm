; Directories: make, change, show, remove, and what each refuses.
%include "result.inc"
        begin "DIRS.OUT"

        mov ah, 39h
        mov dx, sub_name
        int 21h
        status "mkdir"
        mov ah, 39h
        mov dx, sub_name
        int 21h
        result "mkdir again"
        mov ah, 39h
        mov dx, deep
        int 21h
        result "mkdir no parent"
        mov ah, 39h
        mov dx, sub_inner
        int 21h
        status "mkdir inner"

        mov ah, 3Bh
        mov dx, sub_name
        int 21h
        status "chdir"
        call show_cwd
        mov ah, 3Bh
        mov dx, inner
        int 21h
        status "chdir relative"
        call show_cwd
        mov ah, 3Bh
        mov dx, up
        int 21h
        status "chdir up"
        call show_cwd
        mov ah, 3Bh
        mov dx, missing
        int 21h
        result "chdir missing"
        mov ah, 3Bh
        mov dx, empty
        int 21h
        result "chdir empty name"

        mov ah, 3Ah                     ; the current directory
        mov dx, dot
        int 21h
        result "rmdir current"
        mov ah, 3Bh
        mov dx, root
        int 21h
        status "chdir root"
        call show_cwd
        mov ah, 3Ah
        mov dx, sub_name
        int 21h
        result "rmdir not empty"
        mov ah, 3Ch                     ; a file is no directory
        xor cx, cx
        mov dx, file_in_sub
        int 21h
        mov bx, ax
        mov ah, 3Eh
        int 21h
        mov ah, 3Bh
        mov dx, file_in_sub
        int 21h
        result "chdir to a file"
        mov ah, 3Ah
        mov dx, file_in_sub
        int 21h
        result "rmdir a file"
        mov ah, 41h
        mov dx, file_in_sub
        int 21h
        mov ah, 41h
        mov dx, sub_inner
        int 21h
        result "erase a directory"
        mov ax, 4300h
        mov dx, sub_inner
        int 21h
        status "attributes of a directory"
        word_of "attr", cx
        mov ah, 56h                     ; a directory can be renamed
        mov dx, sub_inner
        mov di, sub_renamed
        int 21h
        status "rename directory"
        mov ah, 3Ah
        mov dx, sub_renamed
        int 21h
        status "rmdir inner"
        mov ah, 3Ah
        mov dx, sub_name
        int 21h
        status "rmdir"
        mov ah, 3Ah
        mov dx, sub_name
        int 21h
        result "rmdir missing"

        mov ah, 47h                     ; a drive that is not there: Y:
        mov dl, 25
        mov si, cwd_buf
        int 21h
        result "getcwd bad drive"
        mov ah, 36h
        mov dl, 25
        int 21h
        word_of "free space bad drive", ax
        mov ah, 36h
        xor dl, dl
        int 21h
        word_of "bytes per sector", cx
        mov ah, 19h
        int 21h
        mov [drive], al
        mov ah, 0Eh                     ; selecting a drive that is not there
        mov dl, 24
        int 21h
        mov ah, 19h
        int 21h
        cmp al, [drive]
        je .same
        say "drive changed"
        call put_eol
        jmp .done
.same:  say "drive kept"
        call put_eol
.done:  finish

; "cwd_buf=[...]" for the current drive.
show_cwd:
        mov ah, 47h
        xor dl, dl
        mov si, cwd_buf
        int 21h
        status "getcwd"
        text_of "cwd_buf", cwd_buf, 64
        ret

sub_name          db "SUBDIR", 0
sub_inner    db "SUBDIR\INNER", 0
sub_renamed  db "SUBDIR\OUTER", 0
file_in_sub  db "SUBDIR\FILE.TXT", 0
inner        db "INNER", 0
deep         db "NONE\DEEPER", 0
up           db "..", 0
missing      db "MISSING", 0
empty        db 0
dot          db ".", 0
root         db "\", 0
drive        db 0
cwd_buf          times 66 db 0
