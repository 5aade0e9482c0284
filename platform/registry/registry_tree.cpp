/*
 * Turns a hive's tree into lines of text and back, and supplies the case-insensitive name
 * comparison that lookups use. Formatting walks the tree depth first, writing each key with its
 * full path, then its values, then its sub-keys. Parsing keeps a current node, at first the root:
 * a key line moves it and value lines add to it. The parser refuses the whole text at the first
 * line it cannot accept, so callers must not use a partly filled tree.
 */
#include "platform/registry/registry_tree.h"

#include <locale.h>
#include <wctype.h>

#include <unordered_set>

namespace {

constexpr std::string_view kHeader = "wendock-registry 1";
constexpr std::string_view kEnd = "end";

struct TypeName {
  DWORD type;
  std::string_view word;
};
// Read in both directions. A value whose type is not listed would be written with an empty type
// word, which ParseValueLine refuses, so such a type must not enter the tree.
constexpr TypeName kTypeNames[] = {
    {1, "sz"},  // REG_SZ
    {2, "expand_sz"},
    {3, "binary"},
    {4, "dword"},
};

// Upper-casing follows the Unicode tables of the C.UTF-8 locale; without
// that locale only ASCII letters fold.
char16_t UpperUnit(char16_t unit) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (unit < 0x80) return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
  if (utf8 == static_cast<locale_t>(0) || (unit >= 0xD800 && unit <= 0xDFFF)) return unit;
  wint_t upper = towupper_l(unit, utf8);
  // A result that does not fit one unit is dropped for the original, so folding maps one unit to
  // one unit and never changes a name's length.
  return upper <= 0xFFFF && !(upper >= 0xD800 && upper <= 0xDFFF) ? static_cast<char16_t>(upper) : unit;
}

// The excluded characters have a meaning in the text: space separates fields, '%' starts an
// escape, '@' is the default value's name and '\' joins path levels.
bool IsPlain(char16_t unit) {
  return unit >= 0x21 && unit <= 0x7E && unit != u'%' && unit != u'@' && unit != u'\\';
}

// Works unit by unit, so "A b" becomes "A%0020b" and a surrogate pair becomes two escapes.
void AppendName(std::string *out, std::u16string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char16_t unit : name) {
    if (IsPlain(unit)) {
      out->push_back(static_cast<char>(unit));
      continue;
    }
    out->push_back('%');
    for (int shift = 12; shift >= 0; shift -= 4) out->push_back(kHex[(unit >> shift) & 0xF]);
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A name as AppendName writes it; never empty.
bool ParseName(std::string_view text, std::u16string *name) {
  name->clear();
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c != '%') {
      if (!IsPlain(static_cast<unsigned char>(c))) return false;
      name->push_back(static_cast<char16_t>(c));
      i++;
      continue;
    }
    // An escape takes five characters, the '%' and four digits; this keeps the reads below inside
    // the text.
    if (text.size() - i < 5) return false;
    char16_t unit = 0;
    for (size_t k = 1; k <= 4; k++) {
      int digit = HexDigit(text[i + k]);
      if (digit < 0) return false;
      unit = static_cast<char16_t>((unit << 4) | digit);
    }
    name->push_back(unit);
    i += 5;
  }
  // Refusing an empty name also refuses paths with a doubled, leading or trailing '\'.
  return !name->empty();
}

// Two digits make one byte, so "0a00" gives 0x0A, 0x00. Empty data must be written as "-"; an
// empty field or an odd number of digits is refused.
bool ParseData(std::string_view text, std::vector<BYTE> *data) {
  data->clear();
  if (text == "-") return true;
  if (text.empty() || text.size() % 2 != 0) return false;
  data->reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    data->push_back(static_cast<BYTE>(high << 4 | low));
  }
  return true;
}

void AppendValues(std::string *out, const RegistryNode &node) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const RegistryValue &value : node.values) {
    out->append("value ");
    if (value.name.empty()) {
      out->push_back('@');
    } else {
      AppendName(out, value.name);
    }
    out->push_back(' ');
    for (const TypeName &entry : kTypeNames) {
      if (entry.type == value.type) out->append(entry.word);
    }
    out->push_back(' ');
    if (value.data.empty()) out->push_back('-');
    for (BYTE byte : value.data) {
      out->push_back(kHex[byte >> 4]);
      out->push_back(kHex[byte & 0xF]);
    }
    out->push_back('\n');
  }
}

// A '\' inside a name is already escaped as "%005C", so each bare one in the path separates two
// levels.
void AppendKeys(std::string *out, const RegistryNode &node, const std::string &parentPath) {
  for (const auto &child : node.children) {
    std::string path = parentPath;
    if (!path.empty()) path.push_back('\\');
    AppendName(&path, child->name);
    out->append("key ").append(path).push_back('\n');
    AppendValues(out, *child);
    AppendKeys(out, *child, path);
  }
}

bool ParseValueLine(std::string_view rest, RegistryNode *node) {
  size_t first = rest.find(' ');
  if (first == std::string_view::npos) return false;
  size_t second = rest.find(' ', first + 1);
  if (second == std::string_view::npos) return false;
  RegistryValue value;
  std::string_view name = rest.substr(0, first);
  if (name != "@" && !ParseName(name, &value.name)) return false;
  std::string_view word = rest.substr(first + 1, second - first - 1);
  for (const TypeName &entry : kTypeNames) {
    if (entry.word == word) value.type = entry.type;
  }
  // The type is still 0 when no word matched.
  if (value.type == 0 || !ParseData(rest.substr(second + 1), &value.data)) return false;
  // Lookups return the first match, so a second value whose name differs only in case is refused.
  if (node->FindValue(value.name)) return false;
  node->values.push_back(std::move(value));
  return true;
}

// Walks from the root, creating the levels that are missing. Null for a bad name or a path of more
// than kRegistryMaxDepth names; levels created before the failure stay in the tree.
RegistryNode *ParseKeyLine(std::string_view path, RegistryNode *root) {
  RegistryNode *node = root;
  for (size_t depth = 1; depth <= kRegistryMaxDepth; depth++) {
    size_t slash = path.find('\\');
    std::u16string name;
    if (!ParseName(path.substr(0, slash), &name)) return nullptr;
    RegistryNode *child = node->FindChild(name);
    if (!child) {
      node->children.push_back(std::make_unique<RegistryNode>());
      child = node->children.back().get();
      child->name = std::move(name);
    }
    node = child;
    if (slash == std::string_view::npos) return node;
    path.remove_prefix(slash + 1);
  }
  return nullptr;
}

}  // namespace

bool RegistryNamesEqual(std::u16string_view a, std::u16string_view b) {
  // Enough to tell names apart, since folding keeps the length.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i] != b[i] && UpperUnit(a[i]) != UpperUnit(b[i])) return false;
  }
  return true;
}

// The pointer survives adding siblings, as each node is allocated on its own. One from FindValue
// does not: it points into the vector, which may move its elements when it grows.
RegistryNode *RegistryNode::FindChild(std::u16string_view childName) {
  for (auto &child : children) {
    if (RegistryNamesEqual(child->name, childName)) return child.get();
  }
  return nullptr;
}

RegistryValue *RegistryNode::FindValue(std::u16string_view valueName) {
  for (RegistryValue &value : values) {
    if (RegistryNamesEqual(value.name, valueName)) return &value;
  }
  return nullptr;
}

std::string RegistryFormat(const RegistryNode &root) {
  std::string out(kHeader);
  out.push_back('\n');
  // The root has no key line, so its values must come before the first key, while the parser's
  // current node is still the root.
  AppendValues(&out, root);
  AppendKeys(&out, root, std::string());
  out.append(kEnd).push_back('\n');
  return out;
}

bool RegistryParse(std::string_view text, RegistryNode *root) {
  RegistryNode *current = root;
  // Nodes that had a key line of their own. A level created on the way to a deeper key is not in
  // it, so "key A\B" may come before "key A", but a second "key a" after "key A" fails.
  std::unordered_set<const RegistryNode *> declared;
  bool header = false, ended = false;
  while (!text.empty()) {
    size_t newline = text.find('\n');
    // Each line needs its newline, the last one too, so a file cut off inside a line is refused.
    if (newline == std::string_view::npos) return false;
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    if (ended) return false;
    if (!header) {
      if (line != kHeader) return false;
      header = true;
    } else if (line == kEnd) {
      ended = true;
    } else if (line.starts_with("key ")) {
      current = ParseKeyLine(line.substr(4), root);
      if (!current || !declared.insert(current).second) return false;
    } else if (line.starts_with("value ")) {
      if (!ParseValueLine(line.substr(6), current)) return false;
    } else {
      return false;
    }
  }
  // A text cut off between lines lacks the end line and fails here. So does an empty text: a file
  // of zero bytes is damaged, whereas RegistryLoad takes a missing one as an empty hive.
  return ended;
}
