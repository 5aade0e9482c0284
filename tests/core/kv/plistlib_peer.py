#!/usr/bin/env python3
"""Python's plistlib as an independent peer of the XML property-list code.

  plistlib_peer.py reload DIR          every DIR/*.ours.plist loaded and dumped
                                       again as *.theirs.plist
  plistlib_peer.py generate DIR COUNT  random trees 0..COUNT-1 dumped as
                                       DIR/<n>.generated.plist
  plistlib_peer.py compare DIR COUNT   DIR/<n>.rewritten.plist must load as
                                       random tree n

Exits with status 1 and a message on the first document that fails.
"""

import datetime
import pathlib
import plistlib
import random
import sys


def random_text(rng):
    pieces = []
    for _ in range(rng.randrange(300) if rng.randrange(4) == 0 else rng.randrange(12)):
        kind = rng.randrange(8)
        if kind == 0:
            pieces.append(rng.choice('&<>"\' \t\n]'))
        elif kind == 1:
            pieces.append(chr(rng.randrange(0xA0, 0x800)))
        elif kind == 2:
            code = rng.randrange(0x800, 0xFFFE)
            pieces.append(chr(code if not 0xD800 <= code <= 0xDFFF else code - 0x800))
        elif kind == 3:
            pieces.append(chr(rng.randrange(0x10000, 0x110000)))
        else:
            pieces.append(chr(rng.randrange(0x21, 0x7F)))
    return ''.join(pieces)


def random_tree(rng, depth=0):
    kind = rng.randrange(8 if depth < 5 else 6)
    if kind in (0, 5):
        return random_text(rng)
    if kind == 1:
        return rng.choice([0, 255, 256, -1, -(1 << 63), (1 << 63) - 1, rng.randrange(-(1 << 63), 1 << 63)])
    if kind == 2:
        return rng.choice([True, False])
    if kind == 3:
        return bytes(rng.randrange(256) for _ in range(rng.choice([0, 1, 2, 3, 54, 55, rng.randrange(200)])))
    if kind == 4:
        return datetime.datetime(rng.randrange(1, 10000), rng.randrange(1, 13), rng.randrange(1, 29),
                                 rng.randrange(24), rng.randrange(60), rng.randrange(60))
    if kind == 6:
        return [random_tree(rng, depth + 1) for _ in range(rng.randrange(8))]
    return {random_text(rng): random_tree(rng, depth + 1) for _ in range(rng.randrange(10))}


def same(a, b):
    """Equality that tells booleans from integers."""
    if type(a) is not type(b):
        return False
    if isinstance(a, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    return a == b


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def main(argv):
    mode, folder = argv[1], pathlib.Path(argv[2])
    if mode == 'reload':
        for path in sorted(folder.glob('*.ours.plist')):
            try:
                tree = plistlib.loads(path.read_bytes(), fmt=plistlib.FMT_XML)
            except Exception as error:
                fail(f'{path.name}: plistlib cannot load it: {error!r}')
            path.with_name(path.name.replace('.ours.', '.theirs.')).write_bytes(
                plistlib.dumps(tree, fmt=plistlib.FMT_XML))
        return
    count = int(argv[3])
    for n in range(count):
        tree = random_tree(random.Random(n))
        if mode == 'generate':
            (folder / f'{n}.generated.plist').write_bytes(plistlib.dumps(tree, fmt=plistlib.FMT_XML))
        elif mode == 'compare':
            path = folder / f'{n}.rewritten.plist'
            try:
                loaded = plistlib.loads(path.read_bytes(), fmt=plistlib.FMT_XML)
            except Exception as error:
                fail(f'{path.name}: plistlib cannot load it: {error!r}')
            if not same(loaded, tree):
                fail(f'{path.name}: differs from tree {n}:\n{loaded!r}\n{tree!r}')
        else:
            fail(f'unknown mode {mode}')


if __name__ == '__main__':
    main(sys.argv)
