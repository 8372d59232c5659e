; The EXEC probe: runs CHILD.COM with a command tail, then reports the
; child's exit code and how it ended (4Dh).
format binary as 'COM'
org 100h
use16

include 'say.inc'

start:
  mov sp, stack_top
  mov ah, 4Ah              ; keep only this program's own memory
  mov bx, (stack_top - 100h + 256 + 15) / 16
  int 21h
  jc fail
  mov [params+4], cs
  mov [params+8], cs
  mov [params+12], cs
  mov ax, 4B00h
  mov dx, child
  mov bx, params
  int 21h
  jc fail
  say 'BACK '
  mov ah, 4Dh
  int 21h
  call hex4
  call crlf
  mov ax, 4C00h
  int 21h
fail:
  say 'FAILED '
  call hex4
  call crlf
  mov ax, 4C01h
  int 21h

include 'print.inc'

child db 'CHILD.COM', 0
tail db 4, ' 4 2', 13
fcb db 0, 11 dup ' ', 4 dup 0
params dw 0, tail, 0, fcb, 0, fcb, 0
align 2
  db 256 dup 0
stack_top:
