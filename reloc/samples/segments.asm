; A program with a relocation table of chosen shape, assembled with
;   fasm -d SEGS=s -d PER=p -d PAD=z segments.asm out.exe
; Segments blk0 .. blk(s-1) are 64 KB each; each starts with p words that
; hold the segment of `main`, so the table has p entries with segment
; k * 1000h for each k, offsets 0, 2, 4, ... in table order. The last
; block is not filled up. `main` holds the code, which only ends the
; program, and then z zero bytes.
format MZ
entry main:start
heap 0

rept SEGS k:0 {
segment blk#k
  repeat PER
    dw main
  end repeat
  if k < SEGS - 1
    db 10000h - $ dup 0
  end if
}

segment main
start:
  mov ax, 4C00h
  int 21h
  db PAD dup 0
