#!/usr/bin/env python3
"""Checks that two builds of the host help tools give the same results.

Usage: hlpcomp_bench_same.py OLD_BIN NEW_BIN [COUNT] [SEED]

OLD_BIN and NEW_BIN are folders holding hlpcomp and hlpdump. Random help
sources (wrapping, runs of blanks, the switch and cross-reference bytes, good
and bad references, the directives, INCLUDE, long lines, the three line ends,
1Ah, characters outside any table, topics near their limits, faults), small
and large, and the samples repeated to about 30 MB are compiled by both
builds, with and without -q: exit code, standard output and error, the help
file or its absence, and the dump of it must be the same."""
import os, random, shutil, subprocess, sys, tempfile

def words(rng, n):
    out = []
    for _ in range(n):
        k = rng.random()
        if k < 0.6:
            out.append(''.join(rng.choice('etaoinshrdlu') for _ in range(rng.randint(1, 12))))
        elif k < 0.7:
            out.append(' ' * rng.randint(1, 9))
        elif k < 0.8:
            out.append(chr(rng.randint(1, 3)) + rng.choice(['bold', 'x', '']) + chr(rng.randint(1, 3)))
        elif k < 0.88:
            num = str(rng.randint(0, 70)) if rng.random() < 0.97 else rng.choice(['', 'x1', '99999'])
            close = '\x05' if rng.random() < 0.98 else ''
            out.append('\x04' + num + close + rng.choice(['see', 'a b', '']) + '\x05')
        elif k < 0.92:
            out.append('\x05')
        elif k < 0.96:
            out.append(''.join(chr(rng.randint(0x80, 0xFF)) for _ in range(rng.randint(1, 30))))
        else:
            out.append('x' * rng.randint(30, 300))
    return ' '.join(out)

def source(rng, big, include_name=None, nested=False):
    lines = []
    if rng.random() < 0.3:
        lines.append('!WIDTH ' + str(rng.choice([5, 20, 40, 78, 255, 300, 4, 'x'])))
    if rng.random() < 0.2:
        lines.append('text before the first topic ' + words(rng, 5))
    topics = rng.randint(1, 60) * (40 if big else 1)
    used = list(range(1, topics + 1))
    rng.shuffle(used)
    if rng.random() < 0.1:
        used.append(rng.choice(used))  # a duplicate
    for t in used:
        name = rng.choice(['', ' Name' + str(t), ' ' + 'N' * rng.randint(1, 90)])
        lines.append(rng.choice(['!TOPIC ', '!topic ', '! TOPIC  ']) + str(t) + name)
        if rng.random() < 0.3:
            lines.append(rng.choice(['!INDEX ' + str(rng.randint(0, 65535)), '!NOINDEX', '!INDEX x']))
        body = rng.randint(0, 40) * (8 if big else 1)
        if rng.random() < 0.01:
            body = 3000  # near or past 64K
        for _ in range(body):
            k = rng.random()
            if k < 0.75:
                lines.append(words(rng, rng.randint(0, 14)))
            elif k < 0.8:
                lines.append('')
            elif k < 0.83:
                lines.append('  ' + words(rng, 4))
            elif k < 0.9:
                lines.append(rng.choice(['!LINE', '!PAGE', '!WRAP', '!NOWRAP', '!nowrap', ';comment', '; ' + words(rng, 3)]))
            elif k < 0.905:
                lines.append(rng.choice(['!BOGUS', '!WIDTH 40']))
            elif k < 0.91 and include_name and not nested:
                lines.append('!INCLUDE ' + include_name)
                include_name = None
            else:
                lines.append(words(rng, 30))
    out = []
    for line in lines:
        out.append(line + rng.choice(['\r\n'] * 6 + ['\n'] * 3 + ['\r']))
    text = ''.join(out)
    if nested and rng.random() < 0.3:
        text += '!INCLUDE OTHER.TXT\r\n'
    if rng.random() < 0.03:
        at = rng.randint(0, len(text))
        text = text[:at] + '\x1a' + text[at:]
    return text.encode('latin-1')

def run(tool, args, cwd):
    p = subprocess.run([tool] + args, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True)
    return p.returncode, p.stdout, p.stderr

def files(d):
    return {n: open(os.path.join(d, n), 'rb').read() for n in sorted(os.listdir(d))}

def compare(old, new, setup, args, what):
    results = []
    for bin_dir in (old, new):
        d = tempfile.mkdtemp(prefix='hlpsame')
        try:
            setup(d)
            r = run(os.path.join(bin_dir, 'hlpcomp'), args, d)
            dump = run(os.path.join(bin_dir, 'hlpdump'), ['HELP.HLP'], d) if os.path.exists(os.path.join(d, 'HELP.HLP')) else None
            results.append((r, files(d), dump))
        finally:
            shutil.rmtree(d)
    if results[0] != results[1]:
        (ro, fo, do), (rn, fn, dn) = results
        print('DIFFERENT:', what, args, 'exit', ro[0], rn[0], 'stdout same', ro[1] == rn[1],
              'stderr same', ro[2] == rn[2], 'files same', fo == fn, 'dump same', do == dn)
        return False
    return True

def main():
    old, new = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    bad = 0
    for i in range(count):
        big = rng.random() < 0.15
        main_text = source(rng, big, include_name=rng.choice([None, 'PART.TXT', 'part.txt', 'NOSUCH.TXT']))
        part = source(rng, big and rng.random() < 0.5, nested=True)
        def setup(d, main_text=main_text, part=part):
            open(os.path.join(d, 'HELP.TXT'), 'wb').write(main_text)
            open(os.path.join(d, 'PART.TXT'), 'wb').write(part)
            open(os.path.join(d, 'OTHER.TXT'), 'wb').write(b'!TOPIC 1\r\nx\r\n')
        for args in (['HELP.TXT'], ['-q', 'HELP.TXT']):
            if not compare(old, new, setup, args, 'source %d (%d bytes)' % (i, len(main_text) + len(part))):
                bad += 1
    samples = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'helpc', 'samples')
    big_dir = tempfile.mkdtemp(prefix='hlpsame_big')
    try:
        subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'hlpcomp_bench_source.py'),
                        samples, big_dir], check=True)
        def setup_big(d):
            for n in ('HELP.TXT', 'PART2.TXT'):
                shutil.copy(os.path.join(big_dir, n), d)
        for args in (['HELP.TXT'], ['-q', 'HELP.TXT']):
            if not compare(old, new, setup_big, args, 'the samples repeated'):
                bad += 1
    finally:
        shutil.rmtree(big_dir)
    print('%d of %d runs differ' % (bad, 2 * count + 2))
    return 1 if bad else 0

if __name__ == '__main__':
    sys.exit(main())
