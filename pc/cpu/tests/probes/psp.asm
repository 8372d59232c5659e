; The PSP probe: the fields a program reads from its program segment
; prefix and its environment.
format binary as 'COM'
org 100h
use16

include 'say.inc'

start:
  say 'INT20 '
  mov ax, [0]
  call hex4
  call crlf
  say 'PSP '              ; CS, DS, ES and SS all hold the PSP; 51h/62h say so too
  mov ah, 62h
  int 21h
  mov ax, cs
  cmp ax, bx
  call same
  mov ah, 51h
  int 21h
  mov ax, ds
  cmp ax, bx
  call same
  mov ax, es
  cmp ax, bx
  call same
  mov ax, ss
  cmp ax, bx
  call same
  call crlf
  say 'TOP '              ; the word at 2 is above the PSP
  mov ax, [2]
  mov bx, cs
  cmp ax, bx
  ja .above
  say 'NO'
  jmp .top_done
.above:
  say 'ABOVE'
.top_done:
  call crlf
  say 'TAIL '
  mov al, [80h]
  call hex2
  mov dl, '['
  call putc
  xor cx, cx
  mov cl, [80h]
  mov si, 81h
.tail:
  jcxz .tail_done
  lodsb
  mov dl, al
  call putc
  dec cx
  jmp .tail
.tail_done:
  mov dl, ']'
  call putc
  mov al, [si]
  call hex2
  call crlf
  say 'FCB1 '
  mov al, [5Ch]
  call hex2
  mov dl, ' '
  call putc
  mov si, 5Dh
  mov cx, 11
  call chars
  call crlf
  say 'FCB2 '
  mov al, [6Ch]
  call hex2
  mov dl, ' '
  call putc
  mov si, 6Dh
  mov cx, 11
  call chars
  call crlf
  say 'DTA '
  mov ah, 2Fh
  int 21h
  mov ax, bx
  call hex4
  call crlf

  ; The environment: is COMSPEC there, and the program's own path after it.
  mov es, [2Ch]
  xor di, di
  mov bl, 0
.var:
  cmp byte [es:di], 0
  je .vars_done
  cmp word [es:di], 'CO'
  jne .skip
  cmp word [es:di+2], 'MS'
  jne .skip
  cmp word [es:di+4], 'PE'
  jne .skip
  cmp word [es:di+6], 'C='
  jne .skip
  mov bl, 1
.skip:
  mov al, 0
  mov cx, 0FFFFh
  repne scasb
  jmp .var
.vars_done:
  say 'COMSPEC '
  mov al, bl
  call hex2
  call crlf
  inc di
  say 'COUNT '
  mov ax, [es:di]
  call hex4
  call crlf
  add di, 2
  say 'PATH '
.path:
  mov dl, [es:di]
  or dl, dl
  jz .path_done
  call putc
  inc di
  jmp .path
.path_done:
  call crlf
  mov ax, 4C00h
  int 21h

; "=" when ZF is set, else "#".
same:
  mov dl, '='
  je .put
  mov dl, '#'
.put:
  call putc
  ret

; CX characters from DS:SI.
chars:
  lodsb
  mov dl, al
  call putc
  loop chars
  ret

include 'print.inc'
