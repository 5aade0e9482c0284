/*
 * Turns an object tree into the bytes of an XML property list. WriteObject dispatches on the type
 * and calls itself for the elements of arrays, while dictionaries go through WriteDictionary,
 * which calls back into WriteObject for their values; depth sets the indentation. All text gathers
 * in one output buffer, which becomes a data object only after the whole tree was written. An
 * object that cannot be written stops the recursion with an error code, and a failed allocation of
 * the pair stack arrives as std::bad_alloc and is caught at the entry point.
 */
#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "core/kv/kv_internal.h"
#include "core/kv/kv_output.h"
#include "core/kv/kv_xml.h"
#include "core/text/utf8_sequence.h"

namespace {

// A full line therefore carries 18 * 3 = 54 bytes of data.
constexpr size_t kBase64GroupsPerLine = 18;  // 72 characters: a line is full past 71
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes of text that are more than copied: '&', '<', '>', the control
// characters but tab and line feed, and every byte from 0x80 (checked as
// UTF-8).
constexpr auto kNeedsCare = [] {
  struct Table {
    bool byte[256];
  } table{};
  for (int c = 0; c < 256; ++c) {
    table.byte[c] = c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == '>';
  }
  // Must follow the loop, which marks all bytes below 0x20. Carriage return stays marked because
  // WriteEscaped replaces it.
  table.byte[static_cast<uint8_t>('\t')] = false;
  table.byte[static_cast<uint8_t>('\n')] = false;
  return table;
}();

// The fields the reader takes in a date's text; the year takes any 32 bits.
bool HasDateText(const KVDate &date) {
  return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31 && date.hour >= 0 &&
         date.hour <= 23 && date.minute >= 0 && date.minute <= 59 && date.second >= 0 && date.second <= 59;
}

// Failures to grow the output are kept in it; the results of the writing
// functions are about the objects.
class XMLWriter {
 public:
  int32_t WriteDocument(KVTypeRef root, KVDataRef *outData) {
    Text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist SYSTEM \"");
    Text(kKVXMLPropertyListDTD);
    Text("\">\n<plist version=\"1.0\">\n");
    int32_t err = WriteObject(root, 0);
    // Part of the document may already be in out_ here; returning before CreateData leaves
    // *outData untouched.
    if (err != kNoErr) return err;
    Text("</plist>\n");
    return out_.CreateData(outData);
  }

 private:
  void Bytes(const void *bytes, size_t length) { out_.Append(bytes, length); }
  void Text(std::string_view text) { Bytes(text.data(), text.size()); }
  void Put(char c) { out_.Put(static_cast<uint8_t>(c)); }

  void Tabs(int32_t depth) {
    static constexpr char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    constexpr int32_t kRun = sizeof kTabs - 1;
    // Deep levels are written in runs of kRun tabs, and the rest, at most kRun, follows below.
    // sizeof counts the NUL, hence the minus 1.
    for (; depth > kRun; depth -= kRun) Bytes(kTabs, kRun);
    Bytes(kTabs, static_cast<size_t>(depth));
  }

  // The value in decimal, zero-padded to at least width digits ("%0<width>u").
  void Digits(uint32_t value, size_t width) {
    // A 32-bit value has at most 10 digits. With width 2, 7 becomes "07"; a value longer than
    // width is written whole, not cut.
    char digits[16];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    size_t count = static_cast<size_t>(result.ptr - digits);
    for (; width > count; --width) Put('0');
    Bytes(digits, count);
  }

  void Line(int32_t depth, std::string_view text) {
    Tabs(depth);
    Text(text);
    Put('\n');
  }

  // Text as element content: '&', '<' and '>' as entities, carriage returns
  // as a character reference (a parser would turn a bare one into a line
  // feed); refuses what XML 1.0 cannot carry.
  int32_t WriteEscaped(const uint8_t *text, size_t length) {
    // Bytes from runStart up to i are accepted but not yet copied. For "a&b" the run "a" is copied
    // at the '&', then the entity, and runStart moves to 2, so that "b" goes out after the loop.
    size_t runStart = 0;
    size_t i = 0;
    for (;;) {
      while (i < length && !kNeedsCare.byte[text[i]]) ++i;
      if (i == length) break;
      uint8_t c = text[i];
      if (c >= 0x80) {
        uint32_t codePoint;
        size_t sequence;
        // The sequence stays in the current run and is copied unchanged. Whether it is accepted
        // rests on DecodeUTF8 alone, as codePoint is not examined here.
        if (!DecodeUTF8(text + i, length - i, &codePoint, &sequence)) return kNotWritableErr;
        i += sequence;
        continue;
      }
      std::string_view entity;
      switch (c) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '\r': entity = "&#13;"; break;
        default: return kNotWritableErr;
      }
      Bytes(text + runStart, i - runStart);
      Text(entity);
      runStart = ++i;
    }
    Bytes(text + runStart, length - runStart);
    return kNoErr;
  }

  int32_t WriteTextElement(int32_t depth, std::string_view open, const KVString *string,
                           std::string_view close) {
    Tabs(depth);
    Text(open);
    int32_t err =
        WriteEscaped(reinterpret_cast<const uint8_t *>(string->text), static_cast<size_t>(string->length));
    Text(close);
    Put('\n');
    return err;
  }

  // Lines of whole groups of 4 characters, each line indented by depth tabs,
  // the last group padded with '='; a line feed ends the text.
  void WriteBase64(const uint8_t *bytes, size_t length, int32_t depth) {
    size_t tabs = static_cast<size_t>(depth);
    // The size reserved must equal what the loop writes. 55 bytes at depth 1 make 19 groups on 2
    // lines: 2 * (1 + 1) + 19 * 4 = 80. Empty data still gets one line, of tabs and a line feed.
    size_t groups = (length + 2) / 3;
    size_t lines = groups == 0 ? 1 : (groups + kBase64GroupsPerLine - 1) / kBase64GroupsPerLine;
    uint8_t *p = out_.Extend(lines * (tabs + 1) + groups * 4);
    if (p == nullptr) return;
    memset(p, '\t', tabs);
    p += tabs;
    for (size_t group = 0, i = 0; group < groups; ++group, i += 3) {
      if (group > 0 && group % kBase64GroupsPerLine == 0) {
        *p++ = '\n';
        memset(p, '\t', tabs);
        p += tabs;
      }
      size_t left = length - i;
      // Missing bytes count as zero bits, and '=' replaces the characters they would fill. The
      // single byte 0x4D gives 0x4D0000, whose first two 6-bit values are 19 and 16, so the group
      // is "TQ==".
      uint32_t bits = uint32_t{bytes[i]} << 16 | (left > 1 ? uint32_t{bytes[i + 1]} << 8 : 0) |
                      (left > 2 ? uint32_t{bytes[i + 2]} : 0);
      p[0] = kBase64Alphabet[bits >> 18];
      p[1] = kBase64Alphabet[bits >> 12 & 0x3F];
      p[2] = left > 1 ? kBase64Alphabet[bits >> 6 & 0x3F] : '=';
      p[3] = left > 2 ? kBase64Alphabet[bits & 0x3F] : '=';
      p += 4;
    }
    *p = '\n';
  }

  int32_t WriteDictionary(KVDictionary *dictionary, int32_t depth) {
    if (dictionary->count == 0) {
      Line(depth, "<dict/>");
      return kNoErr;
    }
    // The pairs of this dictionary, sorted, on top of those of the
    // dictionaries it is inside of.
    size_t first = pairs_.size();
    // All keys must be known to be strings before the sort, whose comparison casts them to
    // KVString without a check. On failure only this dictionary's entries are dropped from pairs_.
    bool stringKeys = true;
    KVLForEachNode(dictionary, [&](KVDictionaryNode *node) {
      stringKeys = stringKeys && KVLTypeOf(node->key) == kKVStringTypeID;
      if (stringKeys) pairs_.push_back(node);
    });
    if (!stringKeys) {
      pairs_.resize(first);
      return kBadReferenceErr;
    }
    std::sort(pairs_.begin() + static_cast<ptrdiff_t>(first), pairs_.end(),
              [](const KVDictionaryNode *a, const KVDictionaryNode *b) {
                auto *ka = static_cast<const KVString *>(a->key);
                auto *kb = static_cast<const KVString *>(b->key);
                // memcmp compares bytes as unsigned, so the order does not depend on the
                // signedness of char. When one key begins the other, the shorter comes first: "ab"
                // before "abc".
                int32_t shorter = std::min(ka->length, kb->length);
                int order = memcmp(ka->text, kb->text, static_cast<size_t>(shorter));
                return order != 0 ? order < 0 : ka->length < kb->length;
              });
    Line(depth, "<dict>");
    int32_t err = kNoErr;
    for (size_t i = first; err == kNoErr && i < pairs_.size(); ++i) {
      if (i > first) Put('\n');
      // pairs_ grows while the value is written: read the node each time.
      const KVDictionaryNode *node = pairs_[i];
      err = WriteTextElement(depth + 1, "<key>", static_cast<const KVString *>(node->key), "</key>");
      if (err == kNoErr) err = WriteObject(node->value, depth + 1);
    }
    // Nested dictionaries have already cut pairs_ back to their own start, so this leaves exactly
    // the entries of the enclosing ones. It runs on failure too.
    pairs_.resize(first);
    if (err != kNoErr) return err;
    Line(depth, "</dict>");
    return kNoErr;
  }

  int32_t WriteObject(KVTypeRef object, int32_t depth) {
    switch (KVLTypeOf(object)) {
      case kKVStringTypeID:
        return WriteTextElement(depth, "<string>", static_cast<const KVString *>(object), "</string>");
      case kKVNumberTypeID: {
        // A signed 64-bit number takes at most 20 characters, sign included. Numbers have this one
        // form, so a real that was read comes out as an integer.
        char digits[24];
        auto result = std::to_chars(digits, digits + sizeof digits, static_cast<KVNumber *>(object)->value);
        Tabs(depth);
        Text("<integer>");
        Bytes(digits, static_cast<size_t>(result.ptr - digits));
        Text("</integer>\n");
        return kNoErr;
      }
      // Booleans are told apart by address: any boolean object other than kKVBooleanTrue is
      // written as false.
      case kKVBooleanTypeID: Line(depth, object == kKVBooleanTrue ? "<true/>" : "<false/>"); return kNoErr;
      case kKVDateTypeID: {
        auto *date = static_cast<KVDate *>(object);
        // A date is stored as given; a text the reader refuses is never written.
        if (!HasDateText(*date)) return kNotWritableErr;
        Tabs(depth);
        Text("<date>");
        // A negative year is written as its unsigned 32-bit value: -1 becomes 4294967295, which
        // the reader accepts and casts back to -1. The other fields were checked above, so they
        // are not negative and fit in two digits.
        Digits(static_cast<uint32_t>(date->year), 4);
        Put('-');
        Digits(static_cast<uint32_t>(date->month), 2);
        Put('-');
        Digits(static_cast<uint32_t>(date->day), 2);
        Put('T');
        Digits(static_cast<uint32_t>(date->hour), 2);
        Put(':');
        Digits(static_cast<uint32_t>(date->minute), 2);
        Put(':');
        Digits(static_cast<uint32_t>(date->second), 2);
        Text("Z</date>\n");
        return kNoErr;
      }
      case kKVDataTypeID: {
        auto *data = static_cast<KVData *>(object);
        Line(depth, "<data>");
        // The Base64 lines take the same depth as the data tags, not one more as array elements
        // do.
        WriteBase64(data->bytes, data->length, depth);
        Line(depth, "</data>");
        return kNoErr;
      }
      case kKVArrayTypeID: {
        auto *array = static_cast<KVArray *>(object);
        if (array->count == 0) {
          Line(depth, "<array/>");
          return kNoErr;
        }
        Line(depth, "<array>");
        for (int32_t i = 0; i < array->count; ++i) {
          int32_t err = WriteObject(array->values[i], depth + 1);
          if (err != kNoErr) return err;
        }
        Line(depth, "</array>");
        return kNoErr;
      }
      case kKVDictionaryTypeID: return WriteDictionary(static_cast<KVDictionary *>(object), depth);
      default: return kNotWritableErr;
    }
  }

  KVLOutput out_;
  // A stack shared by all dictionaries being written. The nodes still belong to their
  // dictionaries, so the tree must not change during the writing.
  std::vector<const KVDictionaryNode *> pairs_;
};

}  // namespace

int32_t KVLXMLWriteData(KVAllocatorRef allocator, KVTypeRef object, KVDataRef *outData) {
  if (allocator != nullptr || outData == nullptr) return kParamErr;
  try {
    // The writer, with its buffer and pair stack, lives for one call, so calls share no state
    // through it.
    XMLWriter writer;
    return writer.WriteDocument(object, outData);
  } catch (const std::bad_alloc &) {
    return kNoMemoryErr;
  }
}

// Drops the error code; a caller that needs the reason for a failure uses KVLXMLWriteData.
KVDataRef KVXMLWrite(KVAllocatorRef allocator, KVTypeRef object) {
  KVDataRef data = nullptr;
  return KVLXMLWriteData(allocator, object, &data) == kNoErr ? data : nullptr;
}
