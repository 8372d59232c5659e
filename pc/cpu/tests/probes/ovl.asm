; An overlay of the load probe: a far routine at offset 0 that prints its
; text through DOS and returns its own CS in AX.
format binary
org 0
use16

  push ds
  push cs
  pop ds
  mov dx, text
  mov ah, 9
  int 21h
  pop ds
  mov ax, cs
  retf

text db 'FROM OVERLAY $'
