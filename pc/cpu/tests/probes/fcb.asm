; The FCB probe: the file control block calls of DOS 1 (open, create,
; close, sequential, random and block reads and writes, file size, find
; first/next with normal and extended FCBs, rename with wildcards, delete),
; each line a call with what it returned in AL and the FCB fields it set.
format binary as 'COM'
org 100h
use16

include 'say.inc'

; "TEXT AL=hh" for the FCB call AH=fn on the FCB at f.
macro call_fcb text, fn, f {
  say text
  mov dx, f
  mov ah, fn
  int 21h
  call show_al
}

; The record size, current block and record, and random record of an FCB.
macro set_fcb f, size, block, record, random {
  mov word [f+0Eh], size
  mov word [f+0Ch], block
  mov byte [f+20h], record
  mov word [f+21h], random and 0FFFFh
  mov word [f+23h], random shr 16
}

start:
  mov ah, 1Ah
  mov dx, dta
  int 21h

  ; Create: the FCB gets its drive, record size 128, block 0, size 0.
  call_fcb 'CREATE', 16h, fcb
  say ' DRIVE='
  mov al, [fcb]
  call hex2
  say ' SIZE='
  mov ax, [fcb+0Eh]
  call hex4
  say ' BLOCK='
  mov ax, [fcb+0Ch]
  call hex4
  say ' FILE='
  mov ax, [fcb+10h]
  call hex4
  call crlf

  ; Three sequential records of 10 bytes.
  mov si, text
  mov di, dta
  mov cx, 30
  rep movsb
  set_fcb fcb, 10, 0, 0, 0
  call_fcb 'WRITE', 15h, fcb
  mov ah, 1Ah
  mov dx, dta+10
  int 21h
  call_fcb ' ', 15h, fcb
  mov ah, 1Ah
  mov dx, dta+20
  int 21h
  call_fcb ' ', 15h, fcb
  call fields
  call_fcb ' CLOSE', 10h, fcb
  call crlf
  mov ah, 1Ah
  mov dx, dta
  int 21h

  ; Open: record size back to 128, the size from the directory.
  mov word [fcb+0Eh], 0
  mov word [fcb+0Ch], 5
  call_fcb 'OPEN', 0Fh, fcb
  say ' SIZE='
  mov ax, [fcb+0Eh]
  call hex4
  say ' BLOCK='
  mov ax, [fcb+0Ch]
  call hex4
  say ' FILE='
  mov ax, [fcb+10h]
  call hex4
  call crlf

  ; Sequential reads of 128 bytes: a partial record padded with zeros, then the end.
  call fill_dta
  mov byte [fcb+20h], 0
  call_fcb 'READ', 14h, fcb
  call dta_bytes
  call_fcb ' ', 14h, fcb
  call fields
  call crlf

  ; Random reads of 8-byte records: whole, partial, past the end.
  call fill_dta
  set_fcb fcb, 8, 0, 0, 2
  call_fcb 'RANDOM', 21h, fcb
  call dta_bytes
  call fields
  call fill_dta
  set_fcb fcb, 8, 0, 0, 3
  call_fcb ' ', 21h, fcb
  call dta_bytes
  set_fcb fcb, 8, 0, 0, 4
  call_fcb ' ', 21h, fcb
  call crlf

  ; The size in records (rounded up), and the random record of block:record.
  set_fcb fcb, 8, 0, 0, 0
  call_fcb 'FSIZE', 23h, fcb
  say ' RANDOM='
  mov ax, [fcb+21h]
  call hex4
  set_fcb fcb, 128, 1, 5, 0
  say ' SETRANDOM'
  mov dx, fcb
  mov ah, 24h
  int 21h
  say ' RANDOM='
  mov ax, [fcb+23h]
  call hex4
  mov ax, [fcb+21h]
  call hex4
  call crlf

  ; Block reads: two whole records, then a whole and a partial one.
  call fill_dta
  set_fcb fcb, 10, 0, 0, 0
  say 'BLOCKREAD'
  mov cx, 2
  mov dx, fcb
  mov ah, 27h
  int 21h
  call show_al_cx
  call fields
  call dta_bytes
  call fill_dta
  set_fcb fcb, 8, 0, 0, 2
  mov cx, 2
  mov dx, fcb
  mov ah, 27h
  int 21h
  call show_al_cx
  call fields
  call dta_bytes
  call crlf

  ; Block writes: two records at record 3, then CX=0 sets the size.
  set_fcb fcb, 10, 0, 0, 3
  say 'BLOCKWRITE'
  mov cx, 2
  mov dx, fcb
  mov ah, 28h
  int 21h
  call show_al_cx
  call fields
  set_fcb fcb, 10, 0, 0, 4
  say ' TRUNCATE'
  xor cx, cx
  mov dx, fcb
  mov ah, 28h
  int 21h
  call show_al_cx
  set_fcb fcb, 1, 0, 0, 0
  call_fcb ' ', 23h, fcb
  say ' RANDOM='
  mov ax, [fcb+21h]
  call hex4
  call crlf

  ; A random write of 4 bytes at record 1, then the bytes read back.
  mov si, text+26
  mov di, dta
  mov cx, 4
  rep movsb
  set_fcb fcb, 4, 0, 0, 1
  call_fcb 'RWRITE', 22h, fcb
  call records
  call fill_dta
  set_fcb fcb, 16, 0, 0, 0
  call_fcb ' ', 21h, fcb
  call dta_bytes
  call crlf

  ; The current record runs over into the next block after record 127.
  set_fcb fcb, 1, 0, 0, 0
  say 'LONG'
  mov cx, 200
  mov dx, fcb
  mov ah, 28h
  int 21h
  call show_al_cx
  set_fcb fcb, 1, 0, 127, 0
  call_fcb ' ', 14h, fcb
  call fields
  call_fcb ' ', 14h, fcb
  call fields
  call crlf

  call_fcb 'CLOSE', 10h, fcb
  call crlf

  ; A second file, a directory, and searches with wildcards.
  call_fcb 'CREATE2', 16h, fcb2
  call_fcb ' ', 10h, fcb2
  mov ah, 39h
  mov dx, dirname
  int 21h
  call crlf
  call_fcb 'FIND', 11h, pattern
  call found
  call_fcb ' ', 12h, pattern
  call found
  call_fcb ' ', 12h, pattern
  call crlf
  ; Directories only with an extended FCB that asks for them.
  call_fcb 'FINDDIR', 11h, dirfcb+7
  call_fcb ' ', 11h, dirfcb
  mov dl, ' '
  call putc
  mov al, [dta]
  call hex2
  mov al, [dta+6]
  call hex2
  mov al, [dta+7]
  call hex2
  mov dl, ' '
  call putc
  mov si, dta+8
  mov cx, 11
  call chars
  call crlf

  ; Rename: a name that is taken or missing fails.
  call_fcb 'RENAME', 17h, rename
  call_fcb ' ', 17h, rename
  call_fcb ' ', 17h, rename2
  call_fcb ' ', 17h, rename3
  call_fcb ' ', 11h, oldpat
  call found
  call_fcb ' ', 12h, oldpat
  call found
  call crlf

  ; Delete with wildcards: all at once, then nothing is left.
  call_fcb 'DELETE', 13h, oldpat
  call_fcb ' ', 13h, oldpat
  call_fcb ' ', 0Fh, fcb
  call_fcb ' ', 11h, oldpat
  call crlf

  ; Names that are not there or cannot be: another drive, the parent.
  call_fcb 'MISSING', 0Fh, nofile
  call_fcb ' ', 0Fh, baddrive
  call_fcb ' ', 0Fh, parent
  call_fcb ' ', 16h, baddrive
  call crlf

  mov ah, 3Ah
  mov dx, dirname
  int 21h
  mov ax, 4C00h
  int 21h

; " AL=hh" after a call.
show_al:
  push ax
  say ' AL='
  pop ax
  call hex2
  ret

; " AL=hh CX=hhhh" after a block call.
show_al_cx:
  push ax
  say ' AL='
  pop ax
  call hex2
  say ' CX='
  mov ax, cx
  call hex4
  ret

; " B:R=bbbb:rr R=rrrrrrrr F=ssss" of the probe's FCB; records leaves out
; the file size.
fields:
  call records
  say ' F='
  mov ax, [fcb+10h]
  call hex4
  ret

records:
  say ' B:R='
  mov ax, [fcb+0Ch]
  call hex4
  mov dl, ':'
  call putc
  mov al, [fcb+20h]
  call hex2
  say ' R='
  mov ax, [fcb+23h]
  call hex4
  mov ax, [fcb+21h]
  call hex4
  ret

; " [text]" for the DTA's first 16 bytes, '.' for a zero and '#' for the fill.
dta_bytes:
  mov dl, ' '
  call putc
  mov dl, '['
  call putc
  mov si, dta
  mov cx, 16
.next:
  lodsb
  mov dl, al
  cmp al, 0
  jne .fill
  mov dl, '.'
.fill:
  cmp al, 0AAh
  jne .put
  mov dl, '#'
.put:
  call putc
  loop .next
  mov dl, ']'
  call putc
  ret

fill_dta:
  push es
  push ds
  pop es
  mov di, dta
  mov cx, 128
  mov al, 0AAh
  rep stosb
  pop es
  ret

; " d:NAME....EXT" of the entry a normal-FCB search put in the DTA.
found:
  mov dl, ' '
  call putc
  mov al, [dta]
  call hex2
  mov dl, ':'
  call putc
  mov si, dta+1
  mov cx, 11
  call chars
  ret

chars:
  lodsb
  mov dl, al
  call putc
  loop chars
  ret

include 'print.inc'

text: db 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123'
dirname: db 'FCBDIR', 0
fcb: db 0, 'FCBTEST DAT', 25 dup 0
fcb2: db 0, 'FCBTWO  DAT', 25 dup 0
pattern: db 0, 'FCB?????DAT', 25 dup 0
dirfcb: db 0FFh, 5 dup 0, 10h, 0, 'FCBDIR     ', 25 dup 0
rename: db 0, 'FCBTEST DAT', 0, 0, 0, 0, 0, 'FCBONE  OLD', 9 dup 0
rename2: db 0, 'FCBTWO  DAT', 0, 0, 0, 0, 0, 'FCBONE  OLD', 9 dup 0
rename3: db 0, 'FCBTWO  DAT', 0, 0, 0, 0, 0, 'FCBTWO  OLD', 9 dup 0
oldpat: db 0, 'FCB?????OLD', 25 dup 0
nofile: db 0, 'NOFILE  DAT', 25 dup 0
baddrive: db 17, 'FCBTEST DAT', 25 dup 0
parent: db 0, '..         ', 25 dup 0
dta: db 128 dup 0
