"""String tables (resources/strings/<id>.plist) as the program's XML
property-list writer writes them: keys in ascending order of their UTF-8 bytes,
one element a line, an empty line between two pairs."""

from xml.sax.saxutils import escape

DTD = "http://www.corva.com/DTDs/PropertyList-1.0.dtd"


def _text(text):
    return escape(text).replace("\r", "&#13;")


def write_string_table(table, path):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', f'<!DOCTYPE plist SYSTEM "{DTD}">', '<plist version="1.0">']
    if not table:
        lines.append("<dict/>")
    else:
        lines.append("<dict>")
        pairs = sorted(table.items(), key=lambda pair: pair[0].encode("utf-8"))
        for index, (key, text) in enumerate(pairs):
            if index > 0:
                lines.append("")
            lines.append(f"\t<key>{_text(key)}</key>")
            lines.append(f"\t<string>{_text(text)}</string>")
        lines.append("</dict>")
    lines.append("</plist>")
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")
