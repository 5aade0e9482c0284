#!/usr/bin/env python3
"""Compiles the resource folder into one C++ source for the platform/res loader.

  res-compile.py --resources DIR [--images DIR] [--strings FILE] --product-version X --out FILE

Inputs, one file per resource (ids from the leading digits of the file name):
  DIR/strings/numbered.txt     string resources: "<id> <text>", escapes \\n \\t \\\\
                               (--strings names another file: each program
                               links its own numbered strings)
  DIR/strings/<id>.plist       type "STRINGS_PLIST", integer id
  DIR/timezones.kvb0           type "TIMEZONEPLIST", id 500
  DIR/dialogs/<id>-*.dlg       dialog templates
  DIR/menus/<id>-*.menu        menus
  DIR/accelerators/<id>-*.acc  accelerator tables
  DIR/version.txt              "<key> <text>" lines of the version record
  IMAGES/icon-<id>-<size>.png  icon <id> drawn at <size> pixels
  IMAGES/<Name>.png            type "PNGImage", name <Name>

Dialog templates (dialog units; '#' starts a comment outside quotes):
  caption "Text"
  style NAME | NAME | 0x10       window style (names or numbers)
  exstyle NAME | ...
  rect X Y CX CY
  font POINTS "Face"             adds DS_SETFONT
  menu ID
  control CLASS ID "Text" X Y CX CY [STYLE-EXPRESSION] [exstyle EXPRESSION] [icon ID]
A control is WS_CHILD | WS_VISIBLE plus its style; the word "hidden" in its
style drops WS_VISIBLE. An id of -1 is 0xFFFF, as 16-bit templates store it.
"icon ID" names the icon an SS_ICON static shows (checked when images are given).

Menus:  popup "Text" ... end; item ID "Text" [grayed] [checked]; separator
Accelerators: one "Ctrl+Shift+O COMMAND" line per key.

Any malformed line stops the compiler with "file:line: message" and status 1.
"""

import argparse
import os
import re
import sys

KNOWN_CLASSES = {
    "BUTTON", "EDIT", "STATIC", "COMBOBOX", "LISTBOX", "SCROLLBAR",
    "SysListView32", "SysTreeView32", "msctls_progress32", "SysTabControl32",
    "ToolbarWindow32", "SysDateTimePick32", "msctls_updown32",
    # Classes of the program that templates create by name.
    "InvisibleContentStatic",
}

# Style names the templates may use; the same values as platform/res/res.h and
# platform/res/res_styles.h.
STYLE_NAMES = {
    "WS_OVERLAPPED": 0x00000000, "WS_POPUP": 0x80000000, "WS_CHILD": 0x40000000,
    "WS_MINIMIZE": 0x20000000, "WS_VISIBLE": 0x10000000, "WS_DISABLED": 0x08000000,
    "WS_CLIPSIBLINGS": 0x04000000, "WS_CLIPCHILDREN": 0x02000000,
    "WS_MAXIMIZE": 0x01000000, "WS_CAPTION": 0x00C00000, "WS_BORDER": 0x00800000,
    "WS_DLGFRAME": 0x00400000, "WS_VSCROLL": 0x00200000, "WS_HSCROLL": 0x00100000,
    "WS_SYSMENU": 0x00080000, "WS_THICKFRAME": 0x00040000, "WS_GROUP": 0x00020000,
    "WS_TABSTOP": 0x00010000, "WS_MINIMIZEBOX": 0x00020000,
    "WS_MAXIMIZEBOX": 0x00010000,
    "WS_EX_DLGMODALFRAME": 0x00000001, "WS_EX_TRANSPARENT": 0x00000020,
    "WS_EX_CLIENTEDGE": 0x00000200, "WS_EX_STATICEDGE": 0x00020000,
    "WS_EX_CONTROLPARENT": 0x00010000, "WS_EX_APPWINDOW": 0x00040000,
    "DS_MODALFRAME": 0x00000080, "DS_SETFONT": 0x00000040, "DS_CONTROL": 0x00000400,
    "DS_CENTER": 0x00000800,
    "BS_PUSHBUTTON": 0x0, "BS_DEFPUSHBUTTON": 0x1, "BS_CHECKBOX": 0x2,
    "BS_AUTOCHECKBOX": 0x3, "BS_RADIOBUTTON": 0x4, "BS_AUTO3STATE": 0x6,
    "BS_GROUPBOX": 0x7, "BS_AUTORADIOBUTTON": 0x9, "BS_LEFT": 0x100,
    "BS_MULTILINE": 0x2000,
    "ES_LEFT": 0x0, "ES_CENTER": 0x1, "ES_RIGHT": 0x2, "ES_MULTILINE": 0x4,
    "ES_PASSWORD": 0x20, "ES_AUTOHSCROLL": 0x80, "ES_READONLY": 0x800,
    "ES_NUMBER": 0x2000,
    "SS_LEFT": 0x0, "SS_CENTER": 0x1, "SS_RIGHT": 0x2, "SS_ICON": 0x3,
    "SS_LEFTNOWORDWRAP": 0xC, "SS_ETCHEDHORZ": 0x10, "SS_ETCHEDFRAME": 0x12, "SS_NOPREFIX": 0x80,
    "SS_NOTIFY": 0x100,
    "SS_CENTERIMAGE": 0x200, "SS_REALSIZEIMAGE": 0x800, "SS_SUNKEN": 0x1000,
    "CBS_DROPDOWN": 0x2, "CBS_DROPDOWNLIST": 0x3, "CBS_AUTOHSCROLL": 0x40,
    "CBS_SORT": 0x100, "CBS_HASSTRINGS": 0x200,
    "LVS_REPORT": 0x1, "LVS_SINGLESEL": 0x4, "LVS_SHOWSELALWAYS": 0x8,
    "LVS_OWNERDRAWFIXED": 0x400, "LVS_NOCOLUMNHEADER": 0x4000,
    "LVS_NOSORTHEADER": 0x8000,
    "TVS_HASBUTTONS": 0x1, "TVS_HASLINES": 0x2, "TVS_LINESATROOT": 0x4,
    "TVS_SHOWSELALWAYS": 0x20,
    "PBS_SMOOTH": 0x1,
    "DTS_UPDOWN": 0x1, "DTS_TIMEFORMAT": 0x9,
}

WS_CHILD = STYLE_NAMES["WS_CHILD"]
WS_VISIBLE = STYLE_NAMES["WS_VISIBLE"]
DS_SETFONT = STYLE_NAMES["DS_SETFONT"]
SS_ICON, SS_TYPEMASK = STYLE_NAMES["SS_ICON"], 0x1F

FVIRTKEY, FSHIFT, FCONTROL, FALT = 0x01, 0x04, 0x08, 0x10
MODIFIERS = {"Ctrl": FCONTROL, "Shift": FSHIFT, "Alt": FALT}
VIRTUAL_KEYS = {
    "Backspace": 0x08, "Tab": 0x09, "Enter": 0x0D, "Escape": 0x1B, "Space": 0x20,
    "PageUp": 0x21, "PageDown": 0x22, "End": 0x23, "Home": 0x24, "Left": 0x25,
    "Up": 0x26, "Right": 0x27, "Down": 0x28, "Insert": 0x2D, "Delete": 0x2E,
}
VIRTUAL_KEYS.update({chr(c): c for c in range(ord("A"), ord("Z") + 1)})
VIRTUAL_KEYS.update({chr(c): c for c in range(ord("0"), ord("9") + 1)})
VIRTUAL_KEYS.update({"F%d" % n: 0x6F + n for n in range(1, 25)})

MAX_ID = 0xFFFF


class CompileError(Exception):
    def __init__(self, path, line, message):
        super().__init__("%s:%d: %s" % (path, line, message))


# ---- lines and tokens ------------------------------------------------------

TOKEN = re.compile(r'\s*(?:"((?:[^"\\]|\\.)*)"|(\|)|([^\s"|#]+)|(#.*)|(\S))')
ESCAPES = {"n": "\n", "t": "\t", "\\": "\\", '"': '"'}


def unescape(text, fail, allowed=ESCAPES):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            escape = text[i + 1] if i + 1 < len(text) else ""
            if not escape or escape not in allowed:
                fail("unknown escape \\%s" % escape)
            out.append(ESCAPES[escape])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


class Token:
    def __init__(self, kind, value):
        self.kind, self.value = kind, value  # kind: "text", "bar", "word"


def tokenize(line, fail):
    tokens, pos = [], 0
    while pos < len(line):
        if line[pos:].strip() == "":
            break
        m = TOKEN.match(line, pos)
        if m.group(4) is not None:
            break
        if m.group(5) is not None:
            fail("unterminated text" if m.group(5) == '"' else "unexpected %r" % m.group(5))
        if m.group(1) is not None:
            tokens.append(Token("text", unescape(m.group(1), fail)))
        elif m.group(2) is not None:
            tokens.append(Token("bar", "|"))
        else:
            tokens.append(Token("word", m.group(3)))
        pos = m.end()
    return tokens


def read_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        return data.decode("utf-8").split("\n")
    except UnicodeDecodeError as e:
        raise CompileError(path, data[:e.start].count(b"\n") + 1, "not UTF-8 text (%s)" % e.reason)


class Cursor:
    """The tokens of one line, taken from the left."""

    def __init__(self, path, number, tokens):
        self.path, self.number, self.tokens = path, number, tokens

    def fail(self, message):
        raise CompileError(self.path, self.number, message)

    def more(self):
        return bool(self.tokens)

    def peek_word(self):
        return self.tokens[0].value if self.tokens and self.tokens[0].kind == "word" else None

    def take(self, kind, what):
        if not self.tokens or self.tokens[0].kind != kind:
            self.fail("expected %s" % what)
        return self.tokens.pop(0).value

    def integer(self, what, low, high):
        word = self.take("word", what)
        try:
            value = int(word, 0)
        except ValueError:
            self.fail("expected %s, found %r" % (what, word))
        if not low <= value <= high:
            self.fail("%s %d out of range %d..%d" % (what, value, low, high))
        return value

    def control_id(self):
        value = self.integer("a control id", -1, MAX_ID)
        return MAX_ID if value == -1 else value

    def style(self, stop_words=(), allow_hidden=False):
        """NAME | NAME | 0x10 ...; returns (bits, the flag words such as "hidden")."""
        bits, flags = 0, []
        while self.more() and self.peek_word() not in stop_words:
            word = self.take("word", "a style name or number")
            if word == "hidden" and allow_hidden:
                flags.append(word)
            elif word in STYLE_NAMES:
                bits |= STYLE_NAMES[word]
            else:
                try:
                    bits |= int(word, 0)
                except ValueError:
                    self.fail("unknown style %r" % word)
            if self.more() and self.tokens[0].kind == "bar":
                self.tokens.pop(0)
                if not self.more():
                    self.fail("style expression ends with '|'")
            elif self.more() and self.peek_word() not in stop_words:
                self.fail("expected '|' between styles")
        if bits > 0xFFFFFFFF:
            self.fail("style does not fit 32 bits")
        return bits, flags

    def end(self):
        if self.tokens:
            self.fail("unexpected %r at the end of the line" % self.tokens[0].value)


def cursors(path):
    for number, line in enumerate(read_lines(path), 1):
        tokens = tokenize(line, Cursor(path, number, []).fail)
        if tokens:
            yield Cursor(path, number, tokens)


def resource_id(path):
    m = re.match(r"(\d+)(?:-[A-Za-z0-9-]+)?\.[a-z0-9]+$", os.path.basename(path))
    if not m or not 1 <= int(m.group(1)) <= MAX_ID:
        raise CompileError(path, 1, "file name must start with a resource id from 1 to %d" % MAX_ID)
    return int(m.group(1))


# ---- dialog templates --------------------------------------------------------

def parse_dialog(path):
    dialog = {"id": resource_id(path), "path": path, "caption": "", "style": 0, "exstyle": 0,
              "rect": None, "font": ("", 0), "menu": 0, "controls": []}
    ids = {}
    for c in cursors(path):
        keyword = c.take("word", "a keyword")
        if keyword == "caption":
            dialog["caption"] = c.take("text", "the caption in quotes")
        elif keyword == "style":
            dialog["style"] |= c.style()[0]
        elif keyword == "exstyle":
            dialog["exstyle"] |= c.style()[0]
        elif keyword == "rect":
            dialog["rect"] = rectangle(c)
        elif keyword == "font":
            points = c.integer("a point size", 1, 72)
            dialog["font"] = (c.take("text", "the font name in quotes"), points)
            dialog["style"] |= DS_SETFONT
        elif keyword == "menu":
            dialog["menu"] = c.integer("a menu id", 1, MAX_ID)
            dialog["menu_line"] = c.number
        elif keyword == "control":
            control = parse_control(c)
            if control["id"] != MAX_ID and control["id"] in ids:
                c.fail("control id %d already used on line %d" % (control["id"], ids[control["id"]]))
            ids[control["id"]] = c.number
            dialog["controls"].append(control)
        else:
            c.fail("unknown keyword %r" % keyword)
        c.end()
    if dialog["rect"] is None:
        raise CompileError(path, 1, "the template has no rect line")
    return dialog


def rectangle(c):
    x = c.integer("x", -1000, 1000)
    y = c.integer("y", -1000, 1000)
    cx = c.integer("a width", 0, 2000)
    cy = c.integer("a height", 0, 2000)
    return (x, y, cx, cy)


def parse_control(c):
    cls = c.take("word", "a control class")
    if cls not in KNOWN_CLASSES:
        c.fail("unknown control class %r" % cls)
    control = {"class": cls, "id": c.control_id(), "text": c.take("text", "the control text in quotes")}
    control["rect"] = rectangle(c)
    style, flags = c.style(stop_words=("exstyle", "icon"), allow_hidden=True)
    control["style"] = (style | WS_CHILD | WS_VISIBLE) & ~(WS_VISIBLE if "hidden" in flags else 0)
    control["exstyle"] = 0
    control["icon"] = 0
    if c.peek_word() == "exstyle":
        c.take("word", "exstyle")
        control["exstyle"] = c.style(stop_words=("icon",))[0]
    if c.peek_word() == "icon":
        c.take("word", "icon")
        if cls != "STATIC" or style & SS_TYPEMASK != SS_ICON:
            c.fail("an icon is shown only by a STATIC with SS_ICON")
        control["icon"] = c.integer("an icon id", 1, MAX_ID)
        control["icon_line"] = c.number
    return control


# ---- menus -------------------------------------------------------------------

def parse_menu(path):
    root = {"children": []}
    stack = [(root, 0)]
    for c in cursors(path):
        keyword = c.take("word", "a keyword")
        parent = stack[-1][0]
        if keyword == "popup":
            item = menu_item(0, c.take("text", "the popup title in quotes"), c)
            parent["children"].append(item)
            stack.append((item, c.number))
        elif keyword == "item":
            command = c.integer("a command id", 1, MAX_ID)
            parent["children"].append(menu_item(command, c.take("text", "the item text in quotes"), c))
        elif keyword == "separator":
            parent["children"].append({"id": 0, "text": "", "separator": True, "grayed": False,
                                       "checked": False, "children": []})
        elif keyword == "end":
            if len(stack) == 1:
                c.fail("'end' without a popup")
            if not stack[-1][0]["children"]:
                c.fail("empty popup")
            stack.pop()
        else:
            c.fail("unknown keyword %r" % keyword)
        c.end()
    if len(stack) > 1:
        raise CompileError(path, stack[-1][1], "popup without 'end'")
    if not root["children"]:
        raise CompileError(path, 1, "the menu has no items")
    return {"id": resource_id(path), "items": root["children"]}


def menu_item(command, text, c):
    item = {"id": command, "text": text, "separator": False, "grayed": False,
            "checked": False, "children": []}
    while c.more():
        flag = c.take("word", "grayed or checked")
        if flag not in ("grayed", "checked"):
            c.fail("unknown item flag %r" % flag)
        item[flag] = True
    return item


# ---- accelerators --------------------------------------------------------------

def parse_accelerators(path):
    table, seen = [], {}
    for c in cursors(path):
        chord = c.take("word", "a key such as Ctrl+R")
        command = c.integer("a command id", 1, MAX_ID)
        c.end()
        parts = chord.split("+")
        flags = FVIRTKEY
        for modifier in parts[:-1]:
            if modifier not in MODIFIERS:
                c.fail("unknown modifier %r" % modifier)
            flags |= MODIFIERS[modifier]
        if parts[-1] not in VIRTUAL_KEYS:
            c.fail("unknown key %r" % parts[-1])
        key = (flags, VIRTUAL_KEYS[parts[-1]])
        if key in seen:
            c.fail("key %s already used on line %d" % (chord, seen[key]))
        seen[key] = c.number
        table.append((flags, key[1], command))
    if not table:
        raise CompileError(path, 1, "the table has no keys")
    return {"id": resource_id(path), "keys": table}


# ---- strings and the version record -----------------------------------------

def parse_numbered_strings(path):
    strings = {}
    if not os.path.exists(path):
        return strings
    for number, line in enumerate(read_lines(path), 1):
        if line == "" or line.startswith("#"):
            continue
        m = re.match(r"(\d+) (.*)$", line)

        def fail(message, number=number):
            raise CompileError(path, number, message)
        if not m:
            fail("expected '<id> <text>'")
        sid = int(m.group(1))
        if sid > MAX_ID:
            fail("string id %d out of range 0..%d" % (sid, MAX_ID))
        if sid in strings:
            fail("string id %d already defined on line %d" % (sid, strings[sid][1]))
        text = m.group(2)
        text = unescape(text, fail, allowed="nt\\")
        strings[sid] = (text, number)
    return {sid: text for sid, (text, _) in strings.items()}


def parse_version(path, product_version):
    record = {"ProductName": "", "LegalCopyright": ""}
    if os.path.exists(path):
        for number, line in enumerate(read_lines(path), 1):
            if line == "" or line.startswith("#"):
                continue
            key, _, text = line.partition(" ")
            if key not in record or not text:
                raise CompileError(path, number, "expected 'ProductName <text>' or 'LegalCopyright <text>'")
            record[key] = text
    record["ProductVersion"] = product_version
    return record


# ---- output ------------------------------------------------------------------

def u16_literal(text):
    out = ['u"']
    for ch in text:
        code = ord(ch)
        if ch in '"\\?':
            out.append("\\" + ch)
        elif 0x20 <= code < 0x7F:
            out.append(ch)
        elif code < 0x80:
            out.append("\\%03o" % code)
        elif code <= 0xFFFF:
            out.append("\\u%04X" % code)
        else:
            out.append("\\U%08X" % code)
    out.append('"')
    return "".join(out)


def bytes_literal(data):
    lines, line = [], []
    for b in data:
        ch = chr(b)
        if ch in '"\\?':
            line.append("\\" + ch)
        elif 0x20 <= b < 0x7F:
            line.append(ch)
        else:
            line.append("\\%03o" % b)
        if len(line) >= 100:
            lines.append('"' + "".join(line) + '"')
            line = []
    if line or not lines:
        lines.append('"' + "".join(line) + '"')
    return "\n    ".join(lines)


def hex32(value):
    return "0x%08Xu" % value


def emit_menu_items(items, indent):
    parts = []
    for item in items:
        children = emit_menu_items(item["children"], indent + 2)
        parts.append("%s{%du, %s, %s, %s, %s, {%s}}" % (
            " " * indent, item["id"], u16_literal(item["text"]),
            str(item["separator"]).lower(), str(item["grayed"]).lower(),
            str(item["checked"]).lower(), ("\n" + children + "\n" + " " * indent) if children else ""))
    return ",\n".join(parts)


def generate(blobs, raw, icons, strings, dialogs, menus, accelerators, version):
    out = ["// Generated by scripts/res-compile.py from resources/; do not edit.",
           '#include "platform/res/res_linked.h"', "", "namespace res {", "namespace {", ""]
    for index, data in enumerate(blobs):
        out.append("const char kBlob%d[] =\n    %s;" % (index, bytes_literal(data)))
    out += ["", "const uint8_t *Bytes(const char *blob) { return reinterpret_cast<const uint8_t *>(blob); }",
            "", "}  // namespace", "",
            "const LinkedResourceSet &LinkedResources() {",
            "  static const LinkedResourceSet set{", "      // resources by type and name"]
    out.append("      {")
    for type_name, type_id, name, name_id, blob in raw:
        out.append("          {%s, %d, %s, %d, Bytes(kBlob%d), %d}," % (
            u16_literal(type_name), type_id, u16_literal(name), name_id, blob, len(blobs[blob])))
    out.append("      },")
    out.append("      // icons")
    out.append("      {")
    for icon_id, size, blob in icons:
        out.append("          {%du, %d, Bytes(kBlob%d), %d}," % (icon_id, size, blob, len(blobs[blob])))
    out.append("      },")
    out.append("      // strings, by id")
    out.append("      {")
    for sid in sorted(strings):
        out.append("          {%d, %s}," % (sid, u16_literal(strings[sid])))
    out.append("      },")
    out.append("      // dialog templates")
    out.append("      {")
    for d in dialogs:
        x, y, cx, cy = d["rect"]
        out.append("          {%du, %s, %s, %s, %d, %d, %d, %d, %s, %d, %du, {" % (
            d["id"], u16_literal(d["caption"]), hex32(d["style"]), hex32(d["exstyle"]),
            x, y, cx, cy, u16_literal(d["font"][0]), d["font"][1], d["menu"]))
        for ctl in d["controls"]:
            x, y, cx, cy = ctl["rect"]
            out.append("              {%s, %du, %s, %s, %s, %d, %d, %d, %d, %du}," % (
                u16_literal(ctl["class"]), ctl["id"], u16_literal(ctl["text"]),
                hex32(ctl["style"]), hex32(ctl["exstyle"]), x, y, cx, cy, ctl["icon"]))
        out.append("          }},")
    out.append("      },")
    out.append("      // menus")
    out.append("      {")
    for m in menus:
        out.append("          {%du, {\n%s\n          }}," % (m["id"], emit_menu_items(m["items"], 14)))
    out.append("      },")
    out.append("      // accelerator tables")
    out.append("      {")
    for a in accelerators:
        keys = ", ".join("{0x%02X, 0x%02X, %d}" % k for k in a["keys"])
        out.append("          {%du, {%s}}," % (a["id"], keys))
    out.append("      },")
    out.append("      // the version record")
    out.append("      {%s, %s, %s}," % (u16_literal(version["ProductName"]),
                                        u16_literal(version["ProductVersion"]),
                                        u16_literal(version["LegalCopyright"])))
    out += ["  };", "  return set;", "}", "", "}  // namespace res", ""]
    return "\n".join(out)


def files_in(folder, suffix):
    if not os.path.isdir(folder):
        return []
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(suffix))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def parse_folder(folder, suffix, parse, kind):
    """The records of every file of one kind, sorted by id; ids are unique."""
    records, seen = [], {}
    for path in files_in(folder, suffix):
        record = parse(path)
        if record["id"] in seen:
            raise CompileError(path, 1, "%s %d already defined in %s" % (kind, record["id"], seen[record["id"]]))
        seen[record["id"]] = path
        records.append(record)
    return sorted(records, key=lambda r: r["id"])


def compile_folder(resources, images, product_version, strings_file=None):
    blobs, raw, icons = [], [], []

    def add_blob(data):
        blobs.append(data)
        return len(blobs) - 1

    for path in files_in(os.path.join(resources, "strings"), ".plist"):
        raw.append(("STRINGS_PLIST", 0, "", resource_id(path), add_blob(read_bytes(path))))
    timezones = os.path.join(resources, "timezones.kvb0")
    if os.path.exists(timezones):
        raw.append(("TIMEZONEPLIST", 0, "", 500, add_blob(read_bytes(timezones))))
    for path in files_in(images, ".png") if images else []:
        name = os.path.basename(path)[:-4]
        m = re.match(r"icon-(\d+)-(\d+)$", name)
        if m:
            icons.append((int(m.group(1)), int(m.group(2)), add_blob(read_bytes(path))))
        elif re.match(r"[A-Za-z0-9_]+$", name):
            raw.append(("PNGImage", 0, name, 0, add_blob(read_bytes(path))))
        else:
            raise CompileError(path, 1, "an image name is letters, digits and '_'")

    strings = parse_numbered_strings(strings_file or os.path.join(resources, "strings", "numbered.txt"))
    dialogs = parse_folder(os.path.join(resources, "dialogs"), ".dlg", parse_dialog, "dialog")
    menus = parse_folder(os.path.join(resources, "menus"), ".menu", parse_menu, "menu")
    accelerators = parse_folder(os.path.join(resources, "accelerators"), ".acc", parse_accelerators,
                                "accelerator table")
    menu_ids = {m["id"] for m in menus}
    icon_ids = {icon_id for icon_id, _, _ in icons}
    for dialog in dialogs:
        if dialog["menu"] and dialog["menu"] not in menu_ids:
            raise CompileError(dialog["path"], dialog["menu_line"], "no menu %d" % dialog["menu"])
        for control in dialog["controls"]:
            if images and control["icon"] and control["icon"] not in icon_ids:
                raise CompileError(dialog["path"], control["icon_line"], "no icon %d" % control["icon"])
    version = parse_version(os.path.join(resources, "version.txt"), product_version)
    return generate(blobs, raw, icons, strings, dialogs, menus, accelerators, version)


def main():
    parser = argparse.ArgumentParser(description="Compile resources/ into a C++ source.")
    parser.add_argument("--resources", required=True)
    parser.add_argument("--images")
    parser.add_argument("--strings", help="the program's numbered strings (default DIR/strings/numbered.txt)")
    parser.add_argument("--product-version", default="")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        if args.strings and not os.path.isfile(args.strings):
            raise CompileError(args.strings, 1, "no such strings file")
        source = compile_folder(args.resources, args.images, args.product_version, args.strings)
    except CompileError as e:
        print("res-compile: %s" % e, file=sys.stderr)
        return 1
    temporary = args.out + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(source)
    os.replace(temporary, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
