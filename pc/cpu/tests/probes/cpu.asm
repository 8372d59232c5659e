; The CPU probe: registers and flags after arithmetic, string instructions.
; Each line is AX=hhhh DX=hhhh F=hhhh, F being only the flags the
; instruction defines (the mask before each case); undefined ones differ
; between processors.
format binary as 'COM'
org 100h
use16

ALL = 08D5h  ; OF SF ZF AF PF CF
CO = 0801h   ; OF CF
NOA = 08C5h  ; all but AF

macro case mask {
  mov [fmask], mask
  xor dx, dx
}

start:
  case ALL
  mov ax, 0FFFFh
  add ax, 1               ; wraps to zero
  call show
  case ALL
  mov ax, 7FFFh
  add ax, 1               ; overflows the sign
  call show
  case ALL
  mov ax, 1
  sub ax, 2               ; borrows
  call show
  case ALL
  stc
  mov ax, 5
  adc ax, 6
  call show
  case ALL
  stc
  mov ax, 5
  sbb ax, 6
  call show
  case ALL
  stc
  mov ax, 0FFFFh
  inc ax                  ; keeps the carry
  call show
  case ALL
  mov ax, 5
  neg ax
  call show
  case ALL
  xor ax, ax
  neg ax
  call show
  case CO
  mov ax, 1234h
  mov bx, 100h
  mul bx
  call show
  case CO
  mov ax, -3
  mov bx, 7
  imul bx
  call show
  case 0
  mov ax, 100
  mov bx, 7
  div bx
  call show
  case 0
  mov ax, -100
  cwd
  mov bx, 7
  idiv bx
  call show
  case CO
  mov ax, 8001h
  shl ax, 1
  call show
  case 00C5h
  mov ax, 8004h
  mov cl, 2
  sar ax, cl
  call show
  case CO
  stc
  mov ax, 1
  rcr ax, 1
  call show
  case 0001h
  mov ax, 8001h
  rol ax, 1
  call show
  case NOA
  mov ax, 0F0Fh
  and ax, 00FFh
  call show
  case NOA
  mov ax, 0F0Fh
  xor ax, 0F0Fh
  call show
  case 00D5h
  mov ax, 0019h
  add al, 28h
  daa
  call show
  case 0011h
  mov ax, 0009h
  add al, 8
  aaa
  call show
  case 00C4h
  mov ax, 79
  aam
  call show
  case 0
  mov al, 80h
  cbw
  cwd
  call show
  case ALL
  mov ax, 3
  cmp ax, 5
  call show

  ; Strings: copy, compare, scan, store backwards, load, translate.
  cld
  mov si, hello
  mov di, buf
  mov cx, 5
  rep movsb
  case 0
  mov ax, di
  mov dx, si
  call show
  mov si, hello
  mov di, buf
  mov cx, 5
  repe cmpsb
  case 0040h
  mov ax, cx
  mov dx, di
  call show
  mov byte [buf+3], 'P'
  mov si, hello
  mov di, buf
  mov cx, 5
  repe cmpsb
  case 00C5h
  mov ax, cx
  mov dx, di
  call show
  mov di, hello
  mov al, 'L'
  mov cx, 5
  repne scasb
  case 0040h
  mov ax, cx
  mov dx, di
  call show
  std
  mov di, buf+10
  mov ax, 0A55Ah
  mov cx, 3
  rep stosw
  cld
  case 0
  mov ax, word [buf+6]
  mov dx, di
  call show
  mov si, hello+1
  lodsb
  case 0
  mov dx, si
  call show
  mov bx, hello
  mov al, 4
  xlatb
  case 0
  call show

  mov ax, 4C00h
  int 21h

; Prints AX, DX and the flags [fmask] keeps; keeps AX, DX and the flags.
show:
  pushf
  push ax
  push bx
  push dx
  mov bx, sp
  mov ax, [bx+4]
  mov dx, t_ax
  call field
  mov ax, [bx]
  mov dx, t_dx
  call field
  mov ax, [bx+6]
  and ax, [fmask]
  mov dx, t_f
  call print
  call hex4
  call crlf
  pop dx
  pop bx
  pop ax
  popf
  ret

include 'print.inc'

fmask dw 0
t_ax db 'AX$'
t_dx db 'DX$'
t_f db 'F=$'
hello db 'HELLO'
buf db 16 dup 0
