; The probe of PSPs a program makes itself, as loaders and debuggers of the
; era did: 26h copies the current PSP to a block of the program's (its
; handles, its parent the program, the current PSP unchanged); 55h makes a
; child PSP there with the memory top SI, its parent and environment the
; program's, and makes it current. A 4Ch with the child current ends the
; child: the program goes on at the child's terminate address with its own
; PSP current again, and 4Dh gives the child's exit code.
format binary as 'COM'
org 100h
use16

include 'say.inc'

start:
  mov sp, stack_top
  mov ah, 4Ah
  mov bx, (stack_top - 100h + 256 + 15) / 16
  int 21h
  mov ah, 51h
  int 21h
  mov [me], bx

  ; 26h
  call new_block
  mov dx, [blk]
  mov ah, 26h
  int 21h
  say '26: '
  call fields
  say ' JFT '
  mov es, [blk]
  mov ds, [me]
  mov si, 18h
  mov di, 18h
  mov cx, 20
  repe cmpsb
  push cs
  pop ds
  jne .differs
  say 'SAME'
  jmp .jft_done
.differs:
  say 'DIFFERS'
.jft_done:
  call current
  call crlf

  ; 55h
  call new_block
  mov dx, [blk]
  mov si, 1234h
  mov ah, 55h
  int 21h
  say '55: '
  call fields
  say ' TOP='
  mov es, [blk]
  mov ax, [es:02h]
  call hex4
  say ' ENV '
  mov ds, [me]
  mov ax, [2Ch]
  push cs
  pop ds
  cmp ax, [es:2Ch]
  jne .env_differs
  say 'SAME'
  jmp .env_done
.env_differs:
  say 'DIFFERS'
.env_done:
  call current
  call crlf

  ; The child ends: back at its terminate address.
  mov es, [blk]
  mov word [es:0Ah], ended
  mov [es:0Ch], cs
  mov ax, 4C2Ah
  int 21h
  say 'NOT ENDED'
  call crlf
  jmp finish

ended:
  push cs
  pop ds
  push cs
  pop es
  mov ss, [me]
  mov sp, stack_top
  say 'ENDED'
  call current
  mov ah, 4Dh
  int 21h
  say ' CODE='
  call hex4
  call crlf
finish:
  mov ax, 4C00h
  int 21h

; A block of 20h paragraphs filled with EEh, its segment in [blk].
new_block:
  mov ah, 48h
  mov bx, 20h
  int 21h
  mov [blk], ax
  mov es, ax
  xor di, di
  mov cx, 100h
  mov al, 0EEh
  rep stosb
  ret

; INT 20h, the parent, the handle count and where the handles are.
fields:
  mov es, [blk]
  mov ax, [es:0]
  call hex4
  say ' PARENT '
  mov ax, [es:16h]
  cmp ax, [me]
  jne .not_me
  say 'ME'
  jmp .count
.not_me:
  say 'OTHER'
.count:
  say ' HANDLES='
  mov ax, [es:32h]
  call hex4
  say ' AT='
  mov ax, [es:34h]
  call hex4
  mov ax, [es:36h]
  cmp ax, [blk]
  jne .elsewhere
  say ':OWN'
  ret
.elsewhere:
  say ':ELSEWHERE'
  ret

; Whether the current PSP is the program's, the new one or another.
current:
  mov ah, 51h
  int 21h
  say ' CURRENT='
  cmp bx, [me]
  jne .not_me
  say 'ME'
  ret
.not_me:
  cmp bx, [blk]
  jne .other
  say 'NEW'
  ret
.other:
  say 'OTHER'
  ret

me dw 0
blk dw 0

include 'print.inc'

  rb 256
stack_top:
