; Checks the TSR probe from another program: is it there, do its tick and
; call counts grow, and does a key read through INT 16h come back changed.
format binary as 'COM'
org 100h
use16

include 'say.inc'

start:
  mov ax, 0F0F0h
  int 16h
  cmp ax, 0F0Fh
  je .here
  say <'ABSENT', 13, 10>
  mov ax, 4C01h
  int 21h
.here:
  say <'HOOKED', 13, 10>
  mov [ticks], bx
  mov [calls], cx
  mov ax, 40h              ; let three BIOS ticks pass
  mov es, ax
  mov bx, [es:6Ch]
.wait:
  sti
  mov ax, [es:6Ch]
  sub ax, bx
  cmp ax, 3
  jb .wait
  mov ah, 1                ; one more call
  int 16h
  mov ax, 0F0F0h
  int 16h
  sub bx, [ticks]
  cmp bx, 2
  jb .no_ticks
  say <'TICKING', 13, 10>
.no_ticks:
  cmp cx, [calls]
  jbe .no_calls
  say <'CALLED', 13, 10>
.no_calls:
  mov ah, 5                ; store "x", read it back
  mov cx, 2D78h
  int 16h
  mov ah, 0
  int 16h
  say 'KEY '
  mov dl, al
  call putc
  call crlf
  mov ax, 4C00h
  int 21h

include 'print.inc'

ticks dw 0
calls dw 0
