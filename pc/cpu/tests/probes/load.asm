; The load probe: EXEC without running the child (4B01h), run by hand as a
; debugger does, then overlays loaded into a block of this program's own
; (4B03h) and called: a plain image and an .EXE image whose segment fixups
; get the relocation factor.
format binary as 'COM'
org 100h
use16

include 'say.inc'

start:
include 'launch.inc'
  mov ax, 4B01h
  mov dx, child
  mov bx, params
  int 21h
  jc fail
  ; The child's PSP is the current one now; its entry is at PSP:0100h with
  ; the stack in the same segment, with the child's AX on it.
  mov ah, 62h
  int 21h
  mov [child_psp], bx
  say 'LOADED IP='
  mov ax, [child_entry]
  call hex4
  say ' CS'
  mov ax, [child_entry+2]
  cmp ax, [child_psp]
  call same
  say ' SS'
  mov ax, [child_stack+2]
  cmp ax, [child_psp]
  call same
  call crlf
  ; Run it: it ends at the terminate address its PSP holds, set to "back".
  mov es, [child_psp]
  mov word [es:0Ah], back
  mov [es:0Ch], cs
  mov [saved_sp], sp
  mov ds, [child_psp]
  cli
  mov ss, [cs:child_stack+2]
  mov sp, [cs:child_stack]
  sti
  pop ax
  jmp far [cs:child_entry]
back:
  cli
  mov ax, cs
  mov ss, ax
  mov sp, [cs:saved_sp]
  sti
  mov ds, ax
  mov es, ax
  say 'BACK '
  mov ah, 4Dh
  int 21h
  call hex4
  mov ah, 62h
  int 21h
  mov ax, cs
  cmp ax, bx
  say ' PSP'
  call same
  call crlf

  ; Overlays into a block of 1000h bytes.
  mov ah, 48h
  mov bx, 100h
  int 21h
  jc fail
  mov [ovl_block], ax
  mov [ovl_seg], ax
  mov [ovl_params], ax
  mov [ovl_params+2], ax
  mov ax, 4B03h
  mov dx, overlay
  mov bx, ovl_params
  push ds
  pop es
  int 21h
  jc fail
  say 'OVERLAY '
  call far [ovl_entry]     ; prints its own text, AX = its CS
  sub ax, [ovl_seg]
  call hex4
  call crlf
  mov ax, [ovl_seg]        ; the .EXE overlay with its fixup
  mov [ovl_params], ax
  add ax, 10h
  mov [ovl_params+2], ax
  mov ax, 4B03h
  mov dx, overlay_exe
  mov bx, ovl_params
  int 21h
  jc fail
  say 'EXE OVERLAY '
  call far [ovl_entry]     ; AX = its data segment, relocated by 10h more
  sub ax, [ovl_seg]
  call hex4
  call crlf
  mov ax, 4B03h            ; not there
  mov dx, missing
  mov bx, ovl_params
  int 21h
  say 'MISSING '
  call hex4
  call crlf
  mov ah, 49h
  mov es, [ovl_block]
  int 21h
  mov ax, 4C00h
  int 21h

fail:
  say 'FAILED '
  call hex4
  call crlf
  mov ax, 4C01h
  int 21h

; "=" when the flags say equal, else "<>".
same:
  je .yes
  say '<>'
  ret
.yes:
  say '='
  ret

include 'print.inc'

child db 'CHILD.COM', 0
overlay db 'OVL.BIN', 0
overlay_exe db 'OVLEXE.EXE', 0
missing db 'NONE.BIN', 0
tail db 4, ' 4 2', 13
fcb db 0, 11 dup ' ', 4 dup 0
params dw 0, tail, 0, fcb, 0, fcb, 0
child_stack: dd 0
child_entry: dd 0
child_psp dw 0
saved_sp dw 0
ovl_params dw 0, 0
ovl_entry: dw 0
ovl_seg dw 0
ovl_block dw 0
align 2
  db 256 dup 0
stack_top:
