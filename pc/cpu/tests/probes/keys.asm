; KEYS: a program for pop-ups to come over. "KEYS W word" waits for each key
; in INT 16h 00h; "KEYS P word" polls the keyboard status (INT 16h 01h)
; until a key is there. It writes the word, then echoes every key it reads
; through the BIOS teletype (no DOS call between its reads) until a full
; stop, then writes "END" on a line of its own and ends.
format binary as 'COM'
org 100h
use16

start:
  mov al, [82h]
  mov [mode], al
  mov si, 84h
  cmp byte [80h], 4
  jb .read                ; no word
.word:
  lodsb
  cmp al, 13
  je .read
  call echo
  jmp .word
.read:
  cmp byte [mode], 'P'
  jne .wait
.poll:
  mov ah, 1
  int 16h
  jz .poll
.wait:
  mov ah, 0
  int 16h
  cmp al, '.'
  je .done
  call echo
  jmp .read
.done:
  mov dx, done
  mov ah, 9
  int 21h
  mov ax, 4C00h
  int 21h

echo:
  mov ah, 0Eh
  mov bx, 7
  int 10h
  ret

done db 13, 10, 'END', 13, 10, '$'
mode db 0
