; The probe of tables DOS hands out by pointer: the national tables of
; function 65h (02h-07h: each one's number, CX, and the size word of those
; whose size DOSBox and DOS agree on; the file name characters in full)
; and the drive parameter blocks of 1Fh and 32h (found for the current
; drive, not for one that does not exist).
format binary as 'COM'
org 100h
use16

include 'say.inc'

start:
  mov bp, 2
.table:
  mov ax, bp
  mov ah, 65h
  mov bx, 0FFFFh
  mov dx, 0FFFFh
  mov cx, 5
  push ds
  pop es
  mov di, buf
  mov byte [buf], 0
  int 21h
  jc .failed
  say 'TABLE '
  mov ax, bp
  call hex2
  say ' ID='
  mov al, [buf]
  call hex2
  say ' CX='
  mov ax, cx
  call hex4
  cmp bp, 3
  je .next
  cmp bp, 4
  je .next
  say ' SIZE='
  les si, dword [buf + 1]
  mov ax, [es:si]
  call hex4
  cmp bp, 5
  jne .next
  say ' DATA='
  mov cx, ax
.byte:
  mov al, [es:si + 2]
  call hex2
  inc si
  loop .byte
  jmp .next
.failed:
  say 'TABLE FAILED '
  call hex4
.next:
  call crlf
  inc bp
  cmp bp, 8
  jb .table

  say 'DPB 1F='
  push ds
  mov ah, 1Fh
  int 21h
  pop ds
  call hex2
  say ' 32='
  push ds
  mov ah, 32h
  mov dl, 0
  int 21h
  pop ds
  call hex2
  say ' MISSING='
  push ds
  mov ah, 32h
  mov dl, 20
  int 21h
  pop ds
  call hex2
  call crlf
  mov ax, 4C00h
  int 21h

buf rb 8

include 'print.inc'
