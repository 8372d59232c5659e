; The DOS probe: file handles, a search, memory blocks and the console,
; each line a call and what it returned (results that depend on the
; machine, such as segments and free memory, are only checked, not shown).
format binary as 'COM'
org 100h
use16

include 'say.inc'

start:
  ; Console: 02h, 06h and 09h.
  mov dl, 'C'
  mov ah, 2
  int 21h
  mov dl, 'O'
  mov ah, 6
  int 21h
  say <'N', 13, 10>

  ; Create, write, seek, read, size, duplicate, close, delete.
  mov ah, 3Ch
  xor cx, cx
  mov dx, fname
  int 21h
  call result            ; "OK" or "ERR hhhh"
  mov [handle], ax
  mov ah, 40h
  mov bx, [handle]
  mov cx, 10
  mov dx, digits
  int 21h
  say 'WROTE '
  call hex4
  call crlf
  mov ax, 4200h
  mov bx, [handle]
  xor cx, cx
  mov dx, 2
  int 21h
  say 'AT '
  call hex4
  call crlf
  mov ah, 3Fh
  mov bx, [handle]
  mov cx, 4
  mov dx, buf
  int 21h
  say 'READ '
  call hex4
  mov byte [buf+4], '$'
  mov dl, ' '
  call putc
  mov dx, buf
  call print
  call crlf
  mov ax, 4202h
  mov bx, [handle]
  xor cx, cx
  xor dx, dx
  int 21h
  say 'SIZE '
  call hex4
  call crlf
  mov ah, 45h
  mov bx, [handle]
  int 21h
  mov [copy], ax
  mov ax, 4200h            ; the duplicate shares the position
  mov bx, [handle]
  xor cx, cx
  mov dx, 7
  int 21h
  mov ax, 4201h
  mov bx, [copy]
  xor cx, cx
  xor dx, dx
  int 21h
  say 'DUP AT '
  call hex4
  call crlf
  mov ah, 3Eh
  mov bx, [copy]
  int 21h
  call result
  mov ah, 3Eh
  mov bx, [handle]
  int 21h
  call result
  mov ah, 3Eh              ; closed twice
  mov bx, [handle]
  int 21h
  call result
  mov ax, 3D00h
  mov dx, fname
  int 21h
  call result
  mov bx, ax
  mov ah, 3Eh
  int 21h
  mov ah, 4Eh              ; find it
  xor cx, cx
  mov dx, pattern
  int 21h
  call result
  mov ah, 2Fh
  int 21h
  mov al, [es:bx+1Eh]
  mov dl, al
  call putc
  mov dl, [es:bx+1Fh]
  call putc
  mov dl, [es:bx+20h]
  call putc
  call crlf
  push ds
  pop es
  mov ah, 41h
  mov dx, fname
  int 21h
  call result
  mov ah, 4Eh              ; gone: no more files
  xor cx, cx
  mov dx, pattern
  int 21h
  call result
  mov ax, 3D00h
  mov dx, fname
  int 21h
  call result

  ; Memory: shrink this program's block, allocate, free, ask too much.
  mov ah, 4Ah
  mov bx, 1000h
  int 21h
  call result
  mov ah, 48h
  mov bx, 100h
  int 21h
  mov [block], ax
  call result
  mov es, [block]
  mov word [es:0], 1234h
  mov ah, 49h
  int 21h
  call result
  push ds
  pop es
  mov ah, 48h
  mov bx, 0FFFFh
  int 21h
  call result
  mov ah, 49h              ; not a block
  mov bx, cs
  add bx, 10h
  mov es, bx
  int 21h
  call result

  ; Drive and directory.
  mov ah, 19h
  int 21h
  add al, 'A'
  mov dl, al
  call putc
  mov dl, ':'
  call putc
  call crlf
  mov ax, 4C00h
  int 21h

; "OK" when the carry is clear, else "ERR" and the code in AX.
result:
  jc .error
  say <'OK', 13, 10>
  ret
.error:
  say 'ERR '
  call hex4
  call crlf
  stc
  ret

include 'print.inc'

fname db 'PROBE.TMP', 0
pattern db '*.TMP', 0
digits db '0123456789'
handle dw 0
copy dw 0
block dw 0
buf db 8 dup 0
