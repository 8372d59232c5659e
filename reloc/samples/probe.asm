; A program that finds the relocation block right behind its own load
; image and uses it. It holds three words with the segment of `main` (two
; in `main`, one in `far_part`, 64 KB further on), so its relocation table
; has entries for two segments, 0000h and 1000h.
;
; Its memory is its load image and nothing more (no extra paragraphs asked
; for), and the image ends on a paragraph, so the block counts only where it
; lies below the top of that memory: bytes behind an image without a block
; are what an earlier program left there, perhaps a block of its own.
;
; It prints, with the letters R (the word holds the load segment), 0 (it
; holds 0, not relocated), D (twice the load segment) or ? for the words:
;   BEFORE xyz                    the words as the loader left them
;   BLOCK L=llll S=ssss           or NO BLOCK, ending the program
;   SEG ssss N=nnnn: oooo ...     one line per segment record
;   AFTER xyz                     the words after adding the load segment
;                                 at every place the block names
format MZ
entry main:start
stack main:stack_top
heap 0

segment main
start:
  mov bx, [es:2]                ; the top of its memory, from the PSP
  push cs
  pop ds
  mov [memory_top], bx
  mov dx, txt_before
  call print
  call show_words
  mov ax, cs
  add ax, 1000h
  mov es, ax                    ; far_part, where the image ends
  mov si, image_end
  add ax, image_end shr 4
  mov bx, [memory_top]
  sub bx, ax                    ; paragraphs of its memory behind the image
  jbe no_block
  cmp word [es:si], 'EN'
  jne no_block
  cmp word [es:si+2], 'DP'
  jne no_block
  cmp bx, 1000h                 ; 64 KB or more: room for any block
  jae block_fits
  mov cl, 4
  shl bx, cl
  mov ax, [es:si+4]             ; the marker, the length word and L bytes
  add ax, 6
  jc no_block
  cmp ax, bx
  ja no_block
block_fits:
  mov dx, txt_block
  call print
  mov ax, [es:si+4]
  call hex
  mov dx, txt_s
  call print
  mov cx, [es:si+6]
  mov ax, cx
  call hex
  call newline
  add si, 8
records:
  jcxz records_done
  push cx
  mov dx, txt_seg
  call print
  mov bx, [es:si]
  mov ax, bx
  call hex
  mov dx, txt_n
  call print
  mov cx, [es:si+2]
  mov ax, cx
  call hex
  mov dl, ':'
  call putc
  add si, 4
offsets:
  jcxz offsets_done
  mov dl, ' '
  call putc
  mov di, [es:si]
  mov ax, di
  call hex
  push es                       ; the word at (load + segment):offset
  mov ax, cs
  add ax, bx
  mov es, ax
  mov ax, cs
  add [es:di], ax
  pop es
  add si, 2
  dec cx
  jmp offsets
offsets_done:
  call newline
  pop cx
  dec cx
  jmp records
records_done:
  mov dx, txt_after
  call print
  call show_words
  mov ax, 4C00h
  int 21h
no_block:
  mov dx, txt_none
  call print
  mov ax, 4C01h
  int 21h

; Prints one letter per relocated word, then a line end.
show_words:
  mov ax, [word1]
  call letter
  mov ax, [word2]
  call letter
  push es
  mov ax, cs
  add ax, 1000h
  mov es, ax
  mov ax, [es:word3]
  pop es
  call letter
  call newline
  ret

; AX = a word; prints R, 0, D or ?.
letter:
  mov dl, 'R'
  mov bx, cs
  cmp ax, bx
  je .out
  mov dl, '0'
  test ax, ax
  jz .out
  mov dl, 'D'
  shl bx, 1
  cmp ax, bx
  je .out
  mov dl, '?'
.out:
  call putc
  ret

; AX as four hexadecimal digits.
hex:
  push cx
  push ax
  mov cx, 4
.digit:
  push cx
  mov cl, 4
  rol ax, cl
  pop cx
  push ax
  and al, 0Fh
  add al, '0'
  cmp al, '9'
  jbe .put
  add al, 7
.put:
  mov dl, al
  call putc
  pop ax
  loop .digit
  pop ax
  pop cx
  ret

putc:
  push ax
  mov ah, 2
  int 21h
  pop ax
  ret

print:
  push ax
  mov ah, 9
  int 21h
  pop ax
  ret

newline:
  push dx
  mov dx, txt_crlf
  call print
  pop dx
  ret

txt_before db 'BEFORE $'
txt_after  db 'AFTER $'
txt_block  db 'BLOCK L=$'
txt_s      db ' S=$'
txt_seg    db 'SEG $'
txt_n      db ' N=$'
txt_none   db 'NO BLOCK$'
txt_crlf   db 13, 10, '$'

memory_top dw 0
word1 dw main
word2 dw main

  db 256 dup 0
stack_top:
  db 10000h - $ dup 0

segment far_part
word3 dw main
  db 14 dup 0                   ; to the end of the paragraph
image_end:                      ; the block starts here once appended
