; The IOCTL probe: device information of the standard handles, a file, NUL
; and CON, input and output status, removable and remote drives,
; the retry count and the logical drive map, each line a call and what it
; returned ("ERR hhhh" when the carry is set).
format binary as 'COM'
org 100h
use16

include 'say.inc'

; "TEXT" and the word AX=4400h|sub, BX=handle, returns in DX (or AX).
macro info text, sub, handle {
  say text
  mov ax, 4400h + sub
  mov bx, handle
  int 21h
  call show_dx
}

start:
  ; Device information of standard input and error (CON; output is a
  ; file here), and of a handle that is not open.
  info 'INFO 0', 0, 0
  info ' 2', 0, 2
  info ' BAD', 0, 19
  call crlf

  ; A file on C: before and after it is written, then at its end.
  mov ah, 3Ch
  xor cx, cx
  mov dx, fname
  int 21h
  mov [handle], ax
  mov ah, 40h
  mov bx, [handle]
  mov cx, 4
  mov dx, fname
  int 21h
  info 'FILE', 0, [handle]
  say ' IN'
  mov ax, 4406h
  mov bx, [handle]
  int 21h
  call show_al
  mov ax, 4200h
  mov bx, [handle]
  xor cx, cx
  xor dx, dx
  int 21h
  say ' START'
  mov ax, 4406h
  mov bx, [handle]
  int 21h
  call show_al
  say ' OUT'
  mov ax, 4407h
  mov bx, [handle]
  int 21h
  call show_al
  call crlf

  ; NUL: device information, input and output status.
  mov ax, 3D02h
  mov dx, nul
  int 21h
  mov [device], ax
  info 'NUL', 0, [device]
  say ' IN'
  mov ax, 4406h
  mov bx, [device]
  int 21h
  call show_al
  say ' OUT'
  mov ax, 4407h
  mov bx, [device]
  int 21h
  call show_al
  mov ah, 3Eh
  mov bx, [device]
  int 21h
  call crlf
  ; CON opened by name: input (no key waits) and output status.
  mov ax, 3D02h
  mov dx, con
  int 21h
  mov [device], ax
  info 'CON', 0, [device]
  say ' IN'
  mov ax, 4406h
  mov bx, [device]
  int 21h
  call show_al
  say ' OUT'
  mov ax, 4407h
  mov bx, [device]
  int 21h
  call show_al
  mov ah, 3Eh
  mov bx, [device]
  int 21h
  call crlf

  ; Drives: removable, remote (bit 12 only), a drive that does not exist.
  say 'REMOVABLE'
  mov ax, 4408h
  mov bl, 3
  int 21h
  call show_ax
  say ' REMOTE'
  mov ax, 4409h
  mov bl, 3
  int 21h
  jc .local
  and dx, 1000h
.local:
  call show_dx
  say ' NONE'
  mov ax, 4408h
  mov bl, 17
  int 21h
  call show_ax
  call crlf

  ; The retry count, the logical drive map.
  say 'RETRY'
  mov ax, 440Bh
  mov cx, 1
  mov dx, 3
  int 21h
  call show_ok
  say ' MAP'
  mov ax, 440Eh
  mov bl, 3
  int 21h
  call show_al
  say ' NOMAP'
  mov ax, 440Eh
  mov bl, 17
  int 21h
  call show_ax
  call crlf

  mov ah, 3Eh
  mov bx, [handle]
  int 21h
  mov ah, 41h
  mov dx, fname
  int 21h
  mov ax, 4C00h
  int 21h

; " hhhh" for DX, or " ERR hhhh" for AX when the carry is set.
show_dx:
  jc show_err
  push ax
  push dx
  mov dl, '='
  call putc
  pop ax
  call hex4
  pop ax
  ret

show_ax:
  jc show_err
  push ax
  mov dl, '='
  call putc
  pop ax
  call hex4
  ret

show_al:
  jc show_err
  push ax
  mov dl, '='
  call putc
  pop ax
  call hex2
  ret

include 'result.inc'

include 'print.inc'

fname db 'IOCTL.TMP', 0
nul db 'NUL', 0
con db 'CON', 0
handle dw 0
device dw 0
