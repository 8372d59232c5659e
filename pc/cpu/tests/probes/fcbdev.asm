; The probe of FCBs on character devices: NUL (also as NUL.TXT), PRN and
; CON open by their names (drive, record size, size), take a record
; written (the current record moves on), close, have no size and are
; "created" by opening them. The console's record goes to the screen, not
; to the redirected standard output.
format binary as 'COM'
org 100h
use16

include 'say.inc'

start:
  mov dx, record
  mov ah, 1Ah
  int 21h
  mov si, names
.device:
  cmp byte [si], 0
  je .done
  mov di, fcb
  mov cx, 37
  xor al, al
  rep stosb
  mov di, fcb + 1
  mov cx, 11
  rep movsb
  push si
  say 'OPEN '
  mov dx, fcb
  mov ah, 0Fh
  int 21h
  call hex2
  say ' DRIVE='
  mov al, [fcb]
  call hex2
  say ' RECORD='
  mov ax, word [fcb + 0Eh]
  call hex4
  say ' SIZE='
  mov ax, word [fcb + 12h]
  call hex4
  mov ax, word [fcb + 10h]
  call hex4
  mov word [fcb + 0Eh], 4
  say ' WRITE '
  mov dx, fcb
  mov ah, 15h
  int 21h
  call hex2
  say ' NOW='
  mov al, [fcb + 20h]
  call hex2
  say ' CLOSE '
  mov dx, fcb
  mov ah, 10h
  int 21h
  call hex2
  say ' FILE SIZE '
  mov dx, fcb
  mov ah, 23h
  int 21h
  call hex2
  say ' CREATE '
  mov dx, fcb
  mov ah, 16h
  int 21h
  call hex2
  call crlf
  pop si
  jmp .device
.done:
  mov ax, 4C00h
  int 21h

names db 'NUL        '
      db 'NUL     TXT'
      db 'PRN        '
      db 'CON        '
      db 0
record db 'ab', 13, 10
fcb rb 40

include 'print.inc'
