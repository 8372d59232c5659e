; IDLEWORK: stays resident with a handler on the DOS idle interrupt (28h)
; that makes a DOS call each time before passing it on, as a background
; task does: a program waiting for keys with INT 28h between its checks
; never sees two checks with nothing between them.
format binary as 'COM'
org 100h
use16

start:
  jmp install

handler:
  push ax
  push bx
  push cx
  mov ah, 30h             ; the DOS version: some work of DOS
  int 21h
  pop cx
  pop bx
  pop ax
  jmp far [cs:previous]

previous dd 0

install:
  mov ax, 3528h
  int 21h
  mov word [previous], bx
  mov word [previous + 2], es
  mov dx, handler
  mov ax, 2528h
  int 21h
  mov dx, install + 15
  mov cl, 4
  shr dx, cl
  mov ax, 3100h
  int 21h
