#!/usr/bin/env python3
"""Writes the help source hlpcomp_bench builds, for runs by hand.

Usage: hlpcomp_bench_source.py SAMPLES_DIR OUT_DIR

The samples repeated with new topic numbers (as in hlpcomp_bench.cpp): each
repetition numbers its topics and the cross-references to them 9 further on,
each topic's text stands 43 times. Writes HELP.TXT (including PART2.TXT),
PART2.TXT and ALL.TXT (the two as one, for gzip)."""
import sys

REPETITIONS, TEXT_REPEATS, TOPIC_STRIDE = 400, 43, 9

def lines(path):
    data = open(path, 'rb').read().split(b'\n')
    if data and data[-1] == b'':
        data.pop()
    return [l[:-1] if l.endswith(b'\r') else l for l in data]

def starts(line, word):
    return line[:len(word)].upper() == word

def renumber(line, by):
    out = bytearray()
    i = 0
    while i < len(line):
        out.append(line[i])
        if line[i] != 4:
            i += 1
            continue
        j = i + 1
        while j < len(line) and chr(line[j]).isdigit():
            j += 1
        if j == i + 1:
            i += 1
            continue
        n = int(line[i + 1:j])
        out += str(0 if n == 0 else n + by).encode()
        i = j
    return bytes(out)

def repeat(path, first):
    before, topics = [], []
    for l in lines(path):
        if starts(l, b'!TOPIC'):
            topics.append([l, [], []])
        elif not topics:
            before.append(l)
        elif starts(l, b'!INDEX') or starts(l, b'!NOINDEX'):
            topics[-1][1].append(l)
        elif not starts(l, b'!INCLUDE'):
            topics[-1][2].append(l)
    out = [l + b'\r\n' for l in before] if first else []
    for r in range(REPETITIONS):
        by = r * TOPIC_STRIDE
        for head, directives, text in topics:
            at = 6
            while at < len(head) and head[at] == 32:
                at += 1
            end = at
            while end < len(head) and chr(head[end]).isdigit():
                end += 1
            out.append(b'!TOPIC ' + str(int(head[at:end]) + by).encode() + head[end:] + b'\r\n')
            out += [l + b'\r\n' for l in directives]
            for _ in range(TEXT_REPEATS):
                out += [renumber(l, by) + b'\r\n' for l in text]
    return b''.join(out)

def main():
    samples, out = sys.argv[1], sys.argv[2]
    main_text = repeat(samples + '/HELPDEMO.TXT', True) + b'!INCLUDE PART2.TXT\r\n'
    sub = repeat(samples + '/HELPDEM2.TXT', False)
    open(out + '/HELP.TXT', 'wb').write(main_text)
    open(out + '/PART2.TXT', 'wb').write(sub)
    open(out + '/ALL.TXT', 'wb').write(main_text + sub)

if __name__ == '__main__':
    main()
