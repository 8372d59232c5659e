; The TSR probe: hooks INT 16h and INT 08h and stays resident (31h). The
; INT 08h hook counts timer ticks, the INT 16h hook counts calls, turns a
; read "x" into "X" and answers AX=F0F0h with AX=0F0Fh, BX = ticks, CX =
; calls. Everything else goes on to the previous handlers.
format binary as 'COM'
org 100h
use16

start:
  jmp install

old16 dd 0
old08 dd 0
ticks dw 0
calls dw 0

int08:
  inc word [cs:ticks]
  jmp far [cs:old08]

int16:
  cmp ax, 0F0F0h
  je .query
  inc word [cs:calls]
  or ah, ah
  jz .read
  cmp ah, 10h
  je .read
  jmp far [cs:old16]
.read:
  pushf
  call far [cs:old16]
  cmp al, 'x'
  jne .done
  mov al, 'X'
.done:
  iret
.query:
  mov ax, 0F0Fh
  mov bx, [cs:ticks]
  mov cx, [cs:calls]
  iret
resident_end:

install:
  mov ax, 3516h
  int 21h
  mov word [old16], bx
  mov word [old16+2], es
  mov ax, 3508h
  int 21h
  mov word [old08], bx
  mov word [old08+2], es
  mov ax, 2516h
  mov dx, int16
  int 21h
  mov ax, 2508h
  mov dx, int08
  int 21h
  mov dx, msg
  mov ah, 9
  int 21h
  mov dx, (resident_end - start + 100h + 15) / 16
  mov ax, 3100h
  int 21h

msg db 'RESIDENT', 13, 10, '$'
