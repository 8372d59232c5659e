; The processor probe: tells the processor the classic way and prints what it
; found. Flags bits 12-15 after POPF of a word with them clear read as 1 on an
; 8086/8088 and 0 on a 286 or later; if they can be set, it is a 386 or later.
; An 8086-class processor is an 8086 when a shift by CL = 32 clears the
; operand (a 186 takes the count modulo 32). PUSH SP pushes SP after the
; decrement on an 8086 and before on a 286; opcode C1h is RET on an 8086 and
; a shift by an immediate count on a 186 and later. Then
; the coprocessor: FNSTSW after FNINIT writes 0 only where there is one, and
; the equipment word (INT 11h) has bit 1 set for one. Last the BIOS model
; byte at F000:FFFE (FEh an XT, FCh an AT).
format binary as 'COM'
org 100h
use16

start:
  pushf
  pop bx                  ; the flags as they are
  mov ax, bx
  and ax, 0FFFh
  push ax
  popf
  pushf
  pop ax
  and ax, 0F000h
  mov dx, cleared
  call print
  call nibble
  cmp ax, 0F000h
  je .p8086
  mov ax, bx
  or ax, 0F000h
  push ax
  popf
  pushf
  pop ax
  and ax, 0F000h
  mov dx, set
  call print
  call nibble
  mov dx, m286
  test ax, 7000h
  jz .found
  mov dx, m386
  jmp .found
.p8086:
  mov dx, m8086
  call shift32
  or ax, ax
  jz .found
  mov dx, m186
.found:
  push bx
  popf                    ; the flags back as they were
  call print
  call crlf

  mov dx, pushsp
  call print
  mov bx, sp
  push sp
  pop ax
  sub bx, ax              ; 2 on an 8086, 0 on a 286
  mov ax, bx
  call hex4
  call crlf

  mov dx, shift
  call print
  call shift32
  call hex4
  call crlf

  mov dx, opcode
  call print
  mov dx, isret
  call c1h
  call print
  call crlf

  mov word [status], 5A5Ah
  fninit
  fnstsw [status]
  mov dx, fpu
  call print
  mov dx, none
  cmp byte [status], 0
  jne .nofpu
  mov dx, present
.nofpu:
  call print
  call crlf

  mov dx, equip
  call print
  int 11h
  mov dx, none
  test al, 2
  jz .noflag
  mov dx, present
.noflag:
  call print
  call crlf

  mov dx, model
  call print
  push ds
  mov ax, 0F000h
  mov ds, ax
  mov al, [0FFFEh]
  pop ds
  call hex2
  call crlf
  mov ax, 4C00h
  int 21h

; AX = 1 shifted left by CL = 32.
shift32:
  push cx
  mov ax, 1
  mov cl, 32
  shl ax, cl
  pop cx
  ret

; DX at "SHIFT" unless C1h returns at once (an 8086's RET).
c1h:
  db 0C1h, 0E0h, 00h      ; shl ax,0 on a 186 and later
  mov dx, isshift
  ret

; The top nibble of AX (bits 12-15) as one hex digit, then a line end.
nibble:
  push ax
  mov al, ah
  push cx
  mov cl, 4
  shr al, cl
  pop cx
  call hex1
  call crlf
  pop ax
  ret

include 'print.inc'

cleared db 'BITS 12-15 CLEARED: $'
set     db 'BITS 12-15 SET: $'
m8086   db 'CPU 8086$'
m186    db 'CPU 186$'
shift   db 'SHIFT BY 32: $'
opcode  db 'OPCODE C1H: $'
isret   db 'RET$'
isshift db 'SHIFT$'
m286    db 'CPU 286$'
m386    db 'CPU 386 OR LATER$'
pushsp  db 'PUSH SP: SP-$'
fpu     db 'COPROCESSOR: $'
equip   db 'INT 11H COPROCESSOR: $'
model   db 'MODEL BYTE $'
none    db 'NONE$'
present db 'PRESENT$'
status  dw 0
