; The EXEC probe: runs CHILD.COM with a command tail, then reports the
; child's exit code and how it ended (4Dh).
format binary as 'COM'
org 100h
use16

include 'say.inc'

start:
include 'launch.inc'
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
