; The probe of smaller DOS calls programs of the era make at start-up and
; for their files: switch character, country information, code page,
; DBCS table, allocation information, true names, temporary files,
; handle count, commit and record locks. Values that depend on the host
; (free clusters) are only checked.
format binary as 'COM'
org 100h
use16

include 'say.inc'

start:
  mov sp, stack_top
  mov ah, 4Ah
  mov bx, (stack_top - 100h + 256 + 15) / 16
  int 21h

  ; The switch character.
  mov ax, 3700h
  int 21h
  mov bl, dl
  mov bh, al
  say 'SWITCH='
  mov al, bl
  call hex2
  say ' AL='
  mov al, bh
  call hex2
  call crlf

  ; Country information (the 34-byte buffer of DOS 3).
  mov ax, 3800h
  mov dx, buf
  int 21h
  jc .no_country
  say 'COUNTRY='
  mov ax, bx
  call hex4
  say ' DATE='
  mov ax, [buf]
  call hex4
  say ' CURRENCY '
  mov dl, [buf+2]
  call putc
  say ' SEP '
  mov dl, [buf+7]
  call putc
  mov dl, [buf+9]
  call putc
  mov dl, [buf+0Bh]
  call putc
  mov dl, [buf+0Dh]
  call putc
  mov dl, [buf+16h]
  call putc
  say ' TIME='
  mov al, [buf+11h]
  call hex2
.no_country:
  call crlf

  ; Code page and the DBCS lead byte table (none).
  mov ax, 6601h
  int 21h
  say 'CODEPAGE='
  mov ax, bx
  call hex4
  push ds
  mov ax, 6300h
  int 21h
  mov ax, [si]
  pop ds
  say ' DBCS='
  call hex4
  call crlf

  ; Allocation information of the default drive.
  push ds
  mov ah, 1Bh
  int 21h
  mov ah, [bx]
  pop ds
  push ax
  say 'ALLOC='
  mov ax, cx
  call hex4
  pop ax
  cmp al, 0
  je .no_sectors
  say ' CLUSTERS'
.no_sectors:
  call crlf

  ; True name of a relative name, a temporary file in the current directory.
  say 'TRUENAME '
  mov ah, 60h
  mov si, relname
  mov di, buf
  push ds
  pop es
  int 21h
  jc .no_truename
  mov si, buf
  call asciiz
.no_truename:
  call crlf
  say 'TEMP'
  mov ah, 5Ah
  xor cx, cx
  mov dx, tempdir
  int 21h
  jc .temp_failed
  mov [handle], ax
  say ' OK '
  mov si, tempdir
.scan:                     ; the name DOS appended: 8 characters, no dot
  lodsb
  cmp al, 0
  jne .scan
  sub si, tempdir + 3
  mov ax, si
  call hex2
  mov ah, 3Eh
  mov bx, [handle]
  int 21h
  mov ah, 41h
  mov dx, tempdir
  int 21h
  call show_ok
.temp_failed:
  call crlf

  ; More handles than the PSP's 20: set the count, open 24 files.
  say 'HANDLES'
  mov ah, 67h
  mov bx, 30
  int 21h
  call show_ok
  mov cx, 24
  xor bx, bx
.open:
  push cx
  mov ax, 3D00h
  mov dx, relname_com
  int 21h
  pop cx
  jc .full
  inc bx
  loop .open
.full:
  say ' OPENED='
  mov ax, bx
  call hex4
  call crlf

  ; Commit a file, lock and unlock a region of it.
  mov ah, 3Ch
  xor cx, cx
  mov dx, lockname
  int 21h
  mov [handle], ax
  say 'COMMIT'
  mov ah, 68h
  mov bx, [handle]
  int 21h
  call show_ok
  say ' LOCK'
  mov ax, 5C00h
  mov bx, [handle]
  xor cx, cx
  xor dx, dx
  xor si, si
  mov di, 10
  int 21h
  call show_ok
  say ' UNLOCK'
  mov ax, 5C01h
  mov bx, [handle]
  xor cx, cx
  xor dx, dx
  xor si, si
  mov di, 10
  int 21h
  call show_ok
  mov ah, 3Eh
  mov bx, [handle]
  int 21h
  mov ah, 41h
  mov dx, lockname
  int 21h
  call crlf
  mov ax, 4C00h
  int 21h

include 'result.inc'

asciiz:
  lodsb
  cmp al, 0
  je .done
  mov dl, al
  call putc
  jmp asciiz
.done:
  ret

include 'print.inc'

relname db 'probe.txt', 0
relname_com db 'MISC.COM', 0
lockname db 'LOCK.TMP', 0
tempdir db '.\', 0
  db 16 dup 0
handle dw 0
buf: db 128 dup 0
align 2
  db 256 dup 0
stack_top:
