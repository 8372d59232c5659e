; The probe of keyboard checks the way programs of the era make them.
; "POLL" alone times three delays by the BIOS tick count and says FAST for
; one that took under a second (18 ticks), SLOW otherwise: 20000 checks
; counted in CX around INT 16h 01h, 2000 counted in memory around DOS 0Bh,
; and 20000 of a loop that moves a spinner in the screen's top right corner
; between its checks (a game loop, a progress display).
; "POLL W" waits for a key with INT 16h 01h in a loop, "POLL K" with a
; subroutine that asks DOS 0Bh (as a C library's kbhit does); both write
; "WAITING" first and "KEY x" for the key they read.
format binary as 'COM'
org 100h
use16

include 'say.inc'

kChecks = 20000
kDosChecks = 2000
kSecond = 18

start:
  mov al, [82h]
  cmp byte [80h], 2
  jb delays
  cmp al, 'W'
  je wait_bios
  cmp al, 'K'
  je wait_dos

delays:
  say 'INT 16H IN CX '
  call ticks
  mov cx, kChecks
.bios:
  mov ah, 1
  int 16h
  jnz .bios_key
  loop .bios
.bios_key:
  call verdict

  say 'DOS 0BH IN MEMORY '
  call ticks
  mov word [count], 0
.dos:
  mov ah, 0Bh
  int 21h
  or al, al
  jnz .dos_key
  inc word [count]
  cmp word [count], kDosChecks
  jb .dos
.dos_key:
  call verdict

  say 'SPINNER '
  call ticks
  push es
  mov ax, 0B800h
  mov es, ax
  mov cx, kChecks
  xor bx, bx
.spin:
  mov al, [spinner + bx]
  mov [es:79 * 2], al
  inc bx
  and bx, 3
  mov ah, 1
  int 16h
  jnz .spin_key
  loop .spin
.spin_key:
  mov byte [es:79 * 2], ' '
  pop es
  call verdict
  mov ax, 4C00h
  int 21h

; Keeps the tick count in [start_ticks].
ticks:
  push ds
  xor ax, ax
  mov ds, ax
  mov ax, [46Ch]
  pop ds
  mov [start_ticks], ax
  ret

; FAST or SLOW by the ticks since [start_ticks].
verdict:
  push ds
  xor ax, ax
  mov ds, ax
  mov ax, [46Ch]
  pop ds
  sub ax, [start_ticks]
  cmp ax, kSecond
  jae .slow
  say 'FAST'
  jmp .done
.slow:
  say 'SLOW'
.done:
  call crlf
  ret

wait_bios:
  say 'WAITING'
  call crlf
.poll:
  mov ah, 1
  int 16h
  jz .poll
  jmp got_key

wait_dos:
  say 'WAITING'
  call crlf
.poll:
  call kbhit
  or ax, ax
  jz .poll

got_key:
  mov ah, 0
  int 16h
  mov bl, al
  say 'KEY '
  mov dl, bl
  call putc
  call crlf
  mov ax, 4C00h
  int 21h

; AX = 1 if a key waits, else 0; a frame on the stack as compiled code has.
kbhit:
  push bp
  mov bp, sp
  mov ah, 0Bh
  int 21h
  cbw
  neg ax
  pop bp
  ret

spinner db '-\|/'
count dw 0
start_ticks dw 0

include 'print.inc'
