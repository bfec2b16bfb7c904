#!/usr/bin/env python3
"""Compares how two builds read a corpus of loadings files, and checks the
second build's choice of encoding against the rule it states.

Makes loadings files in many scripts (among them characters that hold a byte
0A, 0D, 09 or 00), encodings (UTF-8 with and without a byte-order mark,
UTF-16 LE and BE with and without one, Windows-1252), line ends and counts,
each followed by one of several tails (notes in another encoding, zero
bytes, binary data, UTF-16 lines of fields, ...); the same files with a
title, a header, a note without a tab or a line of spaces among the lines
to be read, or a control character in one of them; the same files with a
U+0000 in one of the lines to be read, also alone on its line; and broken
files. Each file is run through report_probe of both builds.

A genuine file is read right where its report is that of its UTF-8 twin (the
same lines in UTF-8, read by the second build); a file with a U+0000 in line
k where it is refused at line k. The summary counts the files by kind, by
whether each build read them right, and by whether the two builds agree;
every file they disagree on, or the second build reads wrong, is listed in
DIR/differences.tsv.

The rule check gives every file to encoding_probe beside the second build's
report_probe and compares the encoding it names with the one that rule()
below, the rule of the reader's header applied to the whole file, gives.
Every file where they differ is listed in DIR/rule.tsv.

    tools/encoding_corpus.py BEFORE/report_probe AFTER/report_probe [DIR]
"""

import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

SCRIPTS = {
    'latin': 'abcdefghijklmnopqrstuvwxyz',
    'accents': 'àéîõüçñßøåÉÈ',
    'greek': 'αβγδεζηθλμνξπρστ',
    'cyrillic': 'абвгдежзиклмнопр',
    'cjk': '心理测量学研究所因子第一个认知能力',
    'cjk-0a-0d-09': '上不伊丈丁向海三吉有中',
    'cjk-00': '一丂乀亀伀倀',
    'gujarati': 'કખગઘચછજઝટઠડઢણતથદધનપફ',
    'gurmukhi': 'ਅਆਇਈਉਊਏਐਓਔਕਖਗਘ',
    'malayalam': 'ഀകഖഗഘങചഛജഝ',
    'devanagari': 'ऊऍअआइईउकखगघ',
    'bengali': 'অআইঈউঊকখগঘ',
    'arabic': 'ابتثجحخدذرزسشصضطظع',
    'hebrew': 'אבגדהוזחטיכלמנס',
    'thai': 'กขคฆงจฉชซฌญฎฏ',
    'hangul': '가나다라마바사아자차카타',
    'emoji': '😀😁😂🤣😃😄',
    'latin-extended': 'ĀāĂăĄąĆćĈĉĊċČčĎď',
}
ENCODINGS = ['utf8', 'utf8bom', 'le', 'be', 'lebom', 'bebom', 'cp1252']
BINARY = bytes((b * 7 + 3) % 256 for b in range(2048))
TAILS = {
    'none': b'',
    'notes-utf8': 'Notiz: geprüft\n'.encode(),
    'notes-le': 'notes\r\n'.encode('utf-16-le'),
    'notes-be': 'notes\r\n'.encode('utf-16-be'),
    'zeros': bytes(4096),
    'zeros-odd': bytes(4097),
    'binary': BINARY,
    'one-zero': b'\x00',
    'rows-le': 'x\tY\t.5\t.4\r\n'.encode('utf-16-le') * 3,
    'rows-be': 'x\tY\t.5\t.4\r\n'.encode('utf-16-be') * 3,
}
# UTF-16 notes that hold a tab, after files whose lines hold one that is no
# record (kept apart from TAILS, so that the files made with those stay as
# they were).
NOTE_TAILS = {
    'note-tab-le': 'checked:\tyes\r\n'.encode('utf-16-le'),
    'note-tab-be': 'checked:\tyes\r\n'.encode('utf-16-be'),
}
# Lines that are no records, put among the lines to be read.
EXTRA_LINES = ['title', 'header', 'note', 'spaces']
CONTROLS = ['\x0c', '\x0b', '\x1a', '\x1b']


def encode(text, encoding):
    return {
        'utf8': lambda: text.encode('utf-8'),
        'utf8bom': lambda: b'\xef\xbb\xbf' + text.encode('utf-8'),
        'le': lambda: text.encode('utf-16-le'),
        'be': lambda: text.encode('utf-16-be'),
        'lebom': lambda: b'\xff\xfe' + text.encode('utf-16-le'),
        'bebom': lambda: b'\xfe\xff' + text.encode('utf-16-be'),
        'cp1252': lambda: text.encode('cp1252'),
    }[encoding]()


# The reader's rule for a file without a byte-order mark, applied to the
# whole file at once; see TextInputStream in src/framework/textstream.h.
LONGEST_LINE = 16 * 1024 * 1024
NUMBER = re.compile(r' *[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)([eE][+-]?[0-9]+)? *\Z')


def is_record(line):
    """A line of loadings: four fields or more, each of the first four holding
    something, the third and fourth numbers, and no U+0000."""
    if '\0' in line:
        return False
    fields = line.split('\t')
    return (len(fields) >= 4 and all(fields[:4]) and NUMBER.match(fields[2]) is not None
            and NUMBER.match(fields[3]) is not None)


def reading(data, kind, count):
    """The lines to be read, taken one way: how many are records, the bytes
    up to the end of the last of them (None where one is too long), the
    units U+0000 among them, and whether, as UTF-16, they read as text."""
    if kind == 'byte':
        units = list(data)
        width = 1
    else:
        order = 'little' if kind == 'le' else 'big'
        units = [int.from_bytes(data[i:i + 2], order) for i in range(0, len(data) - 1, 2)]
        if len(data) % 2:
            units.append(0xFFFD)
        width = 2
    records = lines = nuls = line_ends = content_lines = 0
    text = end_byte_inside = False
    line = []
    after_cr = False
    span = None
    for index, unit in enumerate(units):
        if unit == 0x0A and after_cr:
            after_cr = False
            continue
        if unit in (0x0A, 0x0D):
            after_cr = unit == 0x0D
            line_ends += 1
            if line:
                content_lines += 1
                records += is_record(''.join(map(chr, line)))
            line = []
            lines += 1
            if lines >= count:
                span = (index + 1) * width
                break
            continue
        after_cr = False
        if 0x0A in (unit & 0xFF, unit >> 8) or 0x0D in (unit & 0xFF, unit >> 8):
            end_byte_inside = True
        if unit == 0:
            nuls += 1
        elif unit <= 0xFF:
            text = True
        line.append(unit)
        if len(line) > LONGEST_LINE:
            break  # the lines end nowhere
    else:
        if line:
            content_lines += 1
            records += is_record(''.join(map(chr, line)))
            line = []
        span = len(units) * width
    only_line_ends = line_ends > 0 and content_lines == 0 and not line
    as_text = kind != 'byte' and (text or only_line_ends) and nuls == 0 and not end_byte_inside
    return records, span, nuls, as_text


def rule(data, count):
    """The encoding the reader's rule gives for the first `count` lines."""
    if data.startswith(b'\xff\xfe'):
        return 'utf16le'
    if data.startswith(b'\xfe\xff'):
        return 'utf16be'
    if data.startswith(b'\xef\xbb\xbf'):
        return 'utf8'
    readings = {kind: reading(data, kind, count) for kind in ('byte', 'le', 'be')}
    with_records = [kind for kind in readings if readings[kind][0] > 0]
    if with_records:
        far = float('inf')
        best = min(with_records, key=lambda k: (far if readings[k][1] is None else readings[k][1], readings[k][2]))
        if best != 'byte':
            return 'utf16' + best
    else:
        for kind in ('le', 'be'):
            if readings[kind][3]:
                return 'utf16' + kind
    # Single bytes: the lines to be read are checked for their length and
    # for UTF-8.
    lines = 0
    end = 0
    length = 0
    after_cr = False
    for end, byte in enumerate(data, 1):
        if lines >= count:
            end -= 1
            break
        if byte == 0x0A and after_cr:
            after_cr = False
        elif byte in (0x0A, 0x0D):
            lines += 1
            length = 0
            after_cr = byte == 0x0D
        else:
            after_cr = False
            length += 1
            if length > LONGEST_LINE:
                return 'error'
    try:
        data[:end].decode('utf-8')
        return 'utf8'
    except UnicodeDecodeError:
        return 'windows1252'


class Corpus:
    def __init__(self, folder):
        self.folder = folder
        self.files = []  # (path, count, kind, twin or None, NUL line or 0)
        self.random = random.Random(25)
        self.shapes = random.Random(29)  # apart, so that the files above stay as they were

    def name(self, script, length, chance=None):
        chance = chance or self.random
        return ''.join(chance.choice(SCRIPTS[script]) for _ in range(length))

    def rows(self, script, count, groups, long_line=0, chance=None):
        chance = chance or self.random
        lines = []
        for i in range(count):
            name = self.name(script, 40000 if i + 1 == long_line else chance.randint(1, 9), chance)
            group = 'G%d' % (i % groups) if chance.random() < 0.5 else self.name(script, 3, chance) + str(i % groups)
            lines.append('%s\t%s\t.%03d\t.%03d' % (name, group, chance.randint(100, 899), chance.randint(100, 599)))
        return lines

    def add(self, data, count, kind, twin_text=None, nul=0):
        path = os.path.join(self.folder, 'f%05d' % len(self.files))
        with open(path, 'wb') as f:
            f.write(data)
        twin = None
        if twin_text is not None:
            twin = path + '.utf8'
            with open(twin, 'wb') as f:
                f.write(twin_text.encode('utf-8'))
        self.files.append((path, count, kind, twin, nul))

    def make(self):
        for script in SCRIPTS:
            self.make_script(script)
        rows = 'a\tX\t.5\t.4\nb\tY\t.6\t.3\nc\tX\t.7\t.2\n'
        for count in [3, 5, 14]:
            self.add(BINARY * 4, count, 'broken:binary')
            self.add(bytes(100), count, 'broken:zeros')
            self.add(b'\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1' + bytes(504) + rows.encode(), count, 'broken:compound')
            self.add(rows.encode('utf-16-le')[:-1], count, 'broken:cut-utf16')
            self.add(b'', count, 'broken:empty')
            self.add(b'\n\n\n\n', count, 'broken:line-ends')
            self.add('\n\n\n'.encode('utf-16-le'), count, 'broken:line-ends-utf16')
            self.add(b'a,b,c\n1,2,3\n4,5,6\n', count, 'broken:commas')

    def make_script(self, script):
        for encoding, end in [(e, n) for e in ENCODINGS for n in ['\n', '\r\n', '\r']]:
            for count in self.random.sample(range(3, 15), 6):
                lines = self.rows(script, count + 2, self.random.choice([2, 3, 4]))
                text = end.join(lines) + (end if self.random.random() < 0.7 else '')
                try:
                    data = encode(text, encoding)
                except UnicodeEncodeError:
                    continue
                for tail in self.random.sample(sorted(TAILS), 3):
                    self.add(data + TAILS[tail], count, 'genuine:%s:%s:%r:%s' % (script, encoding, end, tail), text)
                line = self.random.randint(1, count)
                at = self.random.randint(0, len(lines[line - 1]))
                lines[line - 1] = lines[line - 1][:at] + '\0' + lines[line - 1][at:]
                tail = self.random.choice(sorted(TAILS))
                self.add(encode(end.join(lines) + end, encoding) + TAILS[tail], count,
                         'nul:%s:%s:%r:%s' % (script, encoding, end, tail), None, line)
        for encoding, end in [(e, n) for e in ENCODINGS for n in ['\n', '\r\n', '\r']]:
            for count in self.shapes.sample(range(3, 15), 2):
                self.make_shapes(script, encoding, end, count)
        for encoding in ['le', 'be', 'utf8']:
            for long_line in [1, 4]:
                text = '\n'.join(self.rows(script, 6, 2, long_line)) + '\n'
                self.add(encode(text, encoding), 5, 'genuine:long-line-%d:%s:%s' % (long_line, script, encoding), text)

    def extra_line(self, script, what):
        if what == 'title':
            return ''.join(self.shapes.choice(SCRIPTS[script]) for _ in range(self.shapes.randint(3, 12)))
        if what == 'header':
            return 'Name\tGroup\tGeneral\tGroup loading'
        if what == 'note':
            return 'Note: ' + ''.join(self.shapes.choice(SCRIPTS[script]) for _ in range(5))
        return ' ' * self.shapes.randint(1, 8)

    def make_shapes(self, script, encoding, end, count):
        """Files whose lines to be read hold a line that is no record, or a
        control character, or a U+0000 alone on its line, each followed by a
        tail: nothing, a note, or the same lines again in UTF-16."""
        rows = self.rows(script, count + 2, self.shapes.choice([2, 3, 4]), chance=self.shapes)
        for what in EXTRA_LINES + ['control', 'nul-alone', 'nul-in-name']:
            lines = list(rows)
            at = 0 if what in ('title', 'header') else self.shapes.randint(1, count - 1)
            if what in EXTRA_LINES:
                lines.insert(at, self.extra_line(script, what))
            elif what == 'control':
                name, rest = lines[at].split('\t', 1)
                cut = self.shapes.randint(0, len(name))
                lines[at] = name[:cut] + self.shapes.choice(CONTROLS) + name[cut:] + '\t' + rest
            elif what == 'nul-alone':
                lines.insert(at, '\0')
            else:
                name, rest = lines[at].split('\t', 1)
                lines[at] = name[:1] + '\0' + name[1:] + '\t' + rest
            text = end.join(lines) + end
            try:
                data = encode(text, encoding)
            except UnicodeEncodeError:
                continue
            copies = end.join(rows) + end
            tails = {
                'none': b'',
                'note-tab-le': NOTE_TAILS['note-tab-le'],
                'note-tab-be': NOTE_TAILS['note-tab-be'],
                'copy-le': copies.encode('utf-16-le'),
                'copy-be': copies.encode('utf-16-be'),
            }
            counted = count + (what in EXTRA_LINES or what == 'nul-alone')
            for tail in self.shapes.sample(sorted(tails), 2):
                kind = '%s:%s:%s:%r:%s' % (what, script, encoding, end, tail)
                if what.startswith('nul'):
                    self.add(data + tails[tail], counted, 'nul:' + kind, None, at + 1)
                else:
                    self.add(data + tails[tail], counted, 'genuine:' + kind, text)


def probe(program, count, path):
    """The report after its first line (the date), and the messages."""
    folder = tempfile.mkdtemp()
    try:
        copy = os.path.join(folder, 'data.txt')  # one name, so that reports compare
        shutil.copyfile(path, copy)
        run = subprocess.run([program, str(count), copy], capture_output=True,
                             env=dict(os.environ, QT_QPA_PLATFORM='offscreen'))
        report = run.stdout.split(b'\r\n', 1)
        return run.returncode, report[1] if len(report) > 1 else b'', run.stderr.replace(folder.encode(), b'DIR')
    finally:
        shutil.rmtree(folder)


def summary(result):
    _, report, messages = result
    lines = [l for l in messages.decode('utf-8', 'replace').splitlines() if not l.startswith('buttons:')]
    return ('report of %d bytes' % len(report) if report else '') + (' | ' + ' / '.join(lines) if lines else '')


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    before, after = sys.argv[1], sys.argv[2]
    folder = sys.argv[3] if len(sys.argv) == 4 else tempfile.mkdtemp(prefix='encoding-corpus-')
    os.makedirs(os.path.join(folder, 'files'), exist_ok=True)
    corpus = Corpus(os.path.join(folder, 'files'))
    corpus.make()

    def judge(entry):
        path, count, kind, twin, nul = entry
        old, new = probe(before, count, path), probe(after, count, path)
        if twin:
            expected = probe(after, count, twin)
            return entry, old, new, old == expected, new == expected
        if nul:
            refusal = b'line %d holds a NUL' % nul
            return entry, old, new, refusal in old[2], refusal in new[2]
        return entry, old, new, None, None

    with ThreadPoolExecutor(os.cpu_count()) as pool:
        results = list(pool.map(judge, corpus.files))
    counts = {}
    with open(os.path.join(folder, 'differences.tsv'), 'w') as out:
        for (path, count, kind, _, _), old, new, right_before, right_after in results:
            key = (kind.split(':')[0], right_before, right_after, old == new)
            counts[key] = counts.get(key, 0) + 1
            if old != new or right_after is False:
                out.write('\t'.join([path, str(count), kind, str(right_before), str(right_after), summary(old),
                                     summary(new)]) + '\n')
    print('%d files in %s' % (len(results), folder))
    print('kind, read right before, read right after, both builds agree: files')
    for key in sorted(counts, key=str):
        print('%s: %d' % (', '.join(map(str, key)), counts[key]))

    # The second build's choice against the rule, file by file.
    encoding_probe = os.path.join(os.path.dirname(os.path.abspath(after)), 'encoding_probe')
    requests = ''.join('%d\t%s\n' % (count, path) for path, count, _, _, _ in corpus.files)
    run = subprocess.run([encoding_probe], input=requests.encode(), capture_output=True, check=True,
                         env=dict(os.environ, QT_QPA_PLATFORM='offscreen'))
    answers = run.stdout.decode('utf-8', 'replace').splitlines()
    differ = 0
    with open(os.path.join(folder, 'rule.tsv'), 'w') as out:
        for (path, count, kind, _, _), answer in zip(corpus.files, answers):
            with open(path, 'rb') as f:
                expected = rule(f.read(), count)
            if answer.split(':')[0] != expected:
                differ += 1
                out.write('\t'.join([path, str(count), kind, answer, expected]) + '\n')
    print('rule check: %d of %d files differ from the rule' % (differ, len(answers)))


if __name__ == '__main__':
    main()
