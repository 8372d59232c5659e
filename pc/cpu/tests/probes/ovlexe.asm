; The .EXE overlay of the load probe: a far routine at the start of its
; image that returns the segment of its data, a fixup the loader relocates.
format MZ
entry code:start

segment code
start:
  mov ax, vars
  retf

segment vars
  db 16 dup 0
