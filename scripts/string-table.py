#!/usr/bin/env python3
"""Edits a string table (resources/strings/<id>.plist) and writes it as the
program's XML property-list writer does: keys in ascending order of their UTF-8
bytes, one element a line, an empty line between two pairs.

Usage: string-table.py TABLE.plist [PAIRS.tsv ...]
  Each PAIRS file holds "key<TAB>text" lines (\\n, \\t and \\\\ are escapes in
  the text); a pair replaces the text of its key or adds the key. Without PAIRS
  the table is only rewritten.
"""

import plistlib
import sys
from xml.sax.saxutils import escape

DTD = "http://www.corva.com/DTDs/PropertyList-1.0.dtd"


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "t": "\t", "\\": "\\"}[text[i + 1]])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def write_table(table, path):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', f'<!DOCTYPE plist SYSTEM "{DTD}">', '<plist version="1.0">']
    if not table:
        lines.append("<dict/>")
    else:
        lines.append("<dict>")
        pairs = sorted(table.items(), key=lambda pair: pair[0].encode("utf-8"))
        for index, (key, text) in enumerate(pairs):
            if index > 0:
                lines.append("")
            lines.append(f"\t<key>{escape(key)}</key>")
            lines.append(f"\t<string>{escape(text).replace(chr(13), '&#13;')}</string>")
        lines.append("</dict>")
    lines.append("</plist>")
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def main():
    path = sys.argv[1]
    try:
        with open(path, "rb") as source:
            table = plistlib.load(source)
    except FileNotFoundError:
        table = {}
    for pairs in sys.argv[2:]:
        with open(pairs, encoding="utf-8") as source:
            for number, line in enumerate(source, 1):
                line = line.rstrip("\n")
                if not line or line.startswith("#"):
                    continue
                key, tab, text = line.partition("\t")
                if not tab:
                    sys.exit(f"{pairs}:{number}: no tab")
                table[key] = unescape(text)
    write_table(table, path)


if __name__ == "__main__":
    main()
