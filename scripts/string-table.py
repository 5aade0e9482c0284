#!/usr/bin/env python3
"""Edits a string table (resources/strings/<id>.plist) and writes it in the
form of the program's XML property-list writer.

Usage: string-table.py TABLE.plist [PAIRS.tsv ...]
  Each PAIRS file holds "key<TAB>text" lines (\\n, \\t and \\\\ are escapes in
  the text); a pair replaces the text of its key or adds the key. Without PAIRS
  the table is only rewritten.
"""

import os
import plistlib
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from string_table import write_string_table  # noqa: E402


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
    write_string_table(table, path)


if __name__ == "__main__":
    main()
