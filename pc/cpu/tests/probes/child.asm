; The child of the EXEC probe: prints its command tail and ends with 2Ah.
format binary as 'COM'
org 100h
use16

start:
  mov dx, hello
  call print
  xor cx, cx
  mov cl, [80h]
  mov si, 81h
.tail:
  jcxz .done
  lodsb
  mov dl, al
  call putc
  dec cx
  jmp .tail
.done:
  call crlf
  mov ax, 4C2Ah
  int 21h

include 'print.inc'

hello db 'CHILD$'
