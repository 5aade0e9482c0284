// %{txt}: DNS TXT records, one string per line. A record whose first
// string begins "waMA=" is one string of comma-separated items.
#include "core/format/format_internal.h"

namespace {

const char kItemListPrefix[] = "waMA=";
constexpr size_t kItemListPrefixLength = sizeof kItemListPrefix - 1;

// False when the text ends in a backslash that escapes nothing.
bool EscapesComplete(const uint8_t *text, size_t length) {
  // The increment in the condition steps over the escaped character, so two backslashes in a row
  // are complete and only an unpaired last one fails.
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\\' && ++i == length) return false;
  }
  return true;
}

// Prints the items one per line, each indented to the level. The list has to be the record's only
// string, so its length byte must equal length - 1.
void ItemList(FormatOut &out, const uint8_t *record, size_t length, int64_t level) {
  size_t stringLength = record[0];
  const uint8_t *text = record + 1;
  if (stringLength != length - 1) {
    out.Indent(level);
    out.Printf("### bad TXT record length byte (%zu, %zu expected)\n", stringLength, length - 1);
    return;
  }
  // Checked before any output, because the loop below would silently drop a lone backslash at the
  // end.
  if (!EscapesComplete(text, stringLength)) {
    out.Indent(level);
    out.Printf("### bad TXT escape: %.*s\n", static_cast<int>(stringLength), text);
    return;
  }
  out.Indent(level);
  size_t start = 0;
  for (size_t i = 0; i < stringLength; ++i) {
    // The character after the backslash is not examined, so a\,b prints as a,b on one line.
    if (text[i] == '\\') {
      out.Write(reinterpret_cast<const char *>(text + start), i - start);
      start = ++i;  // the escaped character begins the next run
    } else if (text[i] == ',') {
      out.Write(reinterpret_cast<const char *>(text + start), i - start);
      out.Char('\n');
      out.Indent(level);
      start = i + 1;
    }
  }
  out.Write(reinterpret_cast<const char *>(text + start), stringLength - start);
  out.Char('\n');
}

}  // namespace

void FormatTXTRecord(FormatOut &out, const FormatSpec &spec, va_list *args) {
  // Both arguments are taken before any return, so that the conversions that follow find their
  // own.
  const auto *record = static_cast<const uint8_t *>(va_arg(*args, const void *));
  size_t length = va_arg(*args, size_t);
  int64_t level = spec.width;
  if (record == nullptr && length != 0) {
    out.Write("<<NULL>>");
    return;
  }
  if (length == 0) {
    out.Char('\n');
    return;
  }
  // The first test keeps the memcmp inside the record; the second makes sure the prefix lies
  // within the first string.
  if (length > kItemListPrefixLength && record[0] >= kItemListPrefixLength &&
      memcmp(record + 1, kItemListPrefix, kItemListPrefixLength) == 0) {
    ItemList(out, record, length, level);
    return;
  }
  const uint8_t *end = record + length;
  // Each round consumes at least the length byte, so an empty string prints an empty line and the
  // loop still ends.
  for (const uint8_t *p = record; p < end && !out.Failed();) {
    size_t stringLength = *p;
    auto available = static_cast<size_t>(end - p - 1);
    if (stringLength > available) {
      out.Indent(level);
      out.Printf("### TXT record length byte too big (%zu, %zu max)\n", stringLength, available);
      return;
    }
    out.Indent(level);
    out.Write(reinterpret_cast<const char *>(p + 1), stringLength);
    out.Char('\n');
    p += stringLength + 1;
  }
}
