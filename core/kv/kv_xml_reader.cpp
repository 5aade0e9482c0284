#include <expat.h>
#include <locale.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/kv/kv_internal.h"
#include "core/kv/kv_shared_objects.h"
#include "core/kv/kv_xml.h"
#include "core/format/scan_format.h"
#include "core/text/text_chars.h"

// Objects are built while expat parses, each element as it ends, in the order
// a conversion of the finished element tree would visit them. Errors that such
// a conversion would find first (not well-formed text, the root element, the
// number of children of plist) are checked after the parse and take
// precedence; the first conversion error stops the building, not the parse.

namespace {

constexpr size_t kLongestReal = 62;

enum class Kind : uint8_t {
  kPlist,
  kArray,
  kDict,
  kKey,
  kString,
  kInteger,
  kReal,
  kDate,
  kData,
  kTrue,
  kFalse
};

bool IsLeaf(Kind kind) {
  return kind != Kind::kPlist && kind != Kind::kArray && kind != Kind::kDict;
}

bool KindOfName(const char *name, Kind *outKind) {
  Kind kind;
  const char *expected;
  switch (name[0]) {
    case 'a': kind = Kind::kArray, expected = "array"; break;
    case 'd':
      if (name[1] == 'i') {
        kind = Kind::kDict, expected = "dict";
      } else if (name[1] == 'a' && name[2] == 't' && name[3] == 'e') {
        kind = Kind::kDate, expected = "date";
      } else {
        kind = Kind::kData, expected = "data";
      }
      break;
    case 'f': kind = Kind::kFalse, expected = "false"; break;
    case 'i': kind = Kind::kInteger, expected = "integer"; break;
    case 'k': kind = Kind::kKey, expected = "key"; break;
    case 'r': kind = Kind::kReal, expected = "real"; break;
    case 's': kind = Kind::kString, expected = "string"; break;
    case 't': kind = Kind::kTrue, expected = "true"; break;
    default: return false;
  }
  // The names are short: compared here rather than by a call.
  for (size_t i = 1; name[i] == expected[i]; ++i) {
    if (name[i] == '\0') {
      *outKind = kind;
      return true;
    }
  }
  return false;
}

// The integer "%lli" scans from the text; 0 when it scans none, -6710 when
// it does not fit a signed 64-bit number (the scanner alone would take
// 2^63 to 2^64-1 and store them as negative numbers).
int32_t ScanInteger(const std::string &text, int64_t *outValue) {
  long long value = 0;
  if (ScanFormat(text.data(), text.size(), "%lli", &value) == kRangeErr) return kRangeErr;
  const size_t sign = text.find_first_not_of(" \t\r\n");
  if (value < 0 && (sign == std::string::npos || text[sign] != '-')) return kRangeErr;
  *outValue = value;
  return kNoErr;
}

// Decimal digits with an optional '-' and no leading zero, as "%lli" reads
// them, short enough not to overflow; false for any other text (which the
// scanner then reads).
bool ScanPlainDecimal(const std::string &text, int64_t *outValue) {
  constexpr size_t kLongestPlain = 18;
  size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  size_t digits = text.size() - i;
  if (digits == 0 || digits > kLongestPlain || (text[i] == '0' && digits > 1)) return false;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (!IsAsciiDigit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
  }
  *outValue = text[0] == '-' ? -value : value;
  return true;
}

// Decimal floating point in the C locale whatever the process' locale,
// truncated toward zero; limited to the 64-bit range, NaN and no number 0.
int32_t ScanReal(const std::string &text, int64_t *outValue) {
  if (text.size() > kLongestReal) return kSizeErr;
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (cLocale == static_cast<locale_t>(nullptr)) return kNoMemoryErr;
  const char *p = text.c_str();
  while (IsAsciiSpace(*p)) ++p;
  if (*p == '+' || *p == '-') ++p;
  // strtod would also take hexadecimal; as decimal such a text is just 0.
  bool hexadecimal = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
  double value = hexadecimal ? 0.0 : strtod_l(text.c_str(), nullptr, cLocale);
  if (std::isnan(value)) {
    *outValue = 0;
  } else if (value >= 0x1p63) {
    *outValue = INT64_MAX;
  } else if (value < -0x1p63) {
    *outValue = INT64_MIN;
  } else {
    *outValue = static_cast<int64_t>(value);
  }
  return kNoErr;
}

// Decimal digits (at least one) up to limit; false past it.
bool ScanField(const char **cursor, uint64_t limit, uint64_t *outValue) {
  const char *p = *cursor;
  if (!IsAsciiDigit(*p)) return false;
  uint64_t value = 0;
  for (; IsAsciiDigit(*p); ++p) {
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (value > limit) return false;
  }
  *cursor = p;
  *outValue = value;
  return true;
}

// year-month-dayThour:minute:secondZ; anything after the 'Z' is ignored. The
// year takes what the writer's "%04u" of a 32-bit field can give.
int32_t ScanDate(const std::string &text, KVTypeRef *outObject) {
  struct Field {
    uint64_t minimum, maximum;
    char separator;
  };
  static constexpr Field kFields[6] = {{0, UINT32_MAX, '-'}, {1, 12, '-'}, {1, 31, 'T'},
                                       {0, 23, ':'},         {0, 59, ':'}, {0, 59, 'Z'}};
  int32_t values[6];
  const char *p = text.c_str();
  for (int i = 0; i < 6; ++i) {
    uint64_t value = 0;
    if (!ScanField(&p, kFields[i].maximum, &value) || value < kFields[i].minimum ||
        *p != kFields[i].separator) {
      return kDateErr;
    }
    ++p;
    values[i] = static_cast<int32_t>(static_cast<uint32_t>(value));
  }
  KVDateRef date = nullptr;
  int32_t err =
      KVLDateCreate(nullptr, values[0], values[1], values[2], values[3], values[4], values[5], &date);
  *outObject = date;
  return err;
}

// Standard Base64; bytes outside the alphabet are skipped; '=' ends the text.
// bytes is scratch space, reused from one element to the next.
int32_t DecodeBase64(const std::string &text, std::string &bytes, KVTypeRef *outObject) {
  static constexpr auto kValues = [] {
    struct Table {
      int8_t value[256];
    } table{};
    for (int8_t &v : table.value) v = -1;
    const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int8_t i = 0; i < 64; ++i) table.value[static_cast<uint8_t>(alphabet[i])] = i;
    return table;
  }();
  bytes.clear();
  bytes.reserve(text.size() / 4 * 3 + 3);
  uint32_t group = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') {
      if (count == 0) return kMalformedErr;
      break;
    }
    int8_t value = kValues.value[static_cast<uint8_t>(c)];
    if (value < 0) continue;
    group = group << 6 | static_cast<uint32_t>(value);
    if (++count == 4) {
      bytes.push_back(static_cast<char>(group >> 16));
      bytes.push_back(static_cast<char>(group >> 8));
      bytes.push_back(static_cast<char>(group));
      group = 0;
      count = 0;
    }
  }
  // A group cut short by '=' or by the end of the text: 1 or 2 characters
  // give one byte, 3 give two.
  if (count == 1) bytes.push_back(static_cast<char>(group << 2));
  if (count == 2) bytes.push_back(static_cast<char>(group >> 4));
  if (count == 3) {
    bytes.push_back(static_cast<char>(group >> 10));
    bytes.push_back(static_cast<char>(group >> 2));
  }
  if (bytes.size() > INT32_MAX) return kOverflowErr;
  KVDataRef data = nullptr;
  int32_t err = KVLDataCreate(nullptr, bytes.data(), static_cast<int32_t>(bytes.size()), &data);
  *outObject = data;
  return err;
}

class PlistBuilder {
 public:
  explicit PlistBuilder(XML_Parser parser) : parser_(parser) {}
  ~PlistBuilder() {
    Abandon();
    KVRelease(root_);
  }

  // Outcome once expat has parsed the whole text.
  int32_t Finish(bool wellFormed, KVTypeRef *outObject) {
    if (!wellFormed) return kMalformedErr;
    if (!rootIsPlist_) return kNameErr;
    if (plistChildren_ != 1) return kMalformedErr;
    if (err_ != kNoErr) return err_;
    *outObject = root_;
    root_ = nullptr;
    return kNoErr;
  }

  static void XMLCALL OnStart(void *context, const XML_Char *name, const XML_Char **) {
    auto *builder = static_cast<PlistBuilder *>(context);
    try {
      builder->Start(name);
    } catch (const std::bad_alloc &) {
      builder->Fail(kNoMemoryErr);
    }
  }

  static void XMLCALL OnEnd(void *context, const XML_Char *) {
    auto *builder = static_cast<PlistBuilder *>(context);
    try {
      builder->End();
    } catch (const std::bad_alloc &) {
      builder->Fail(kNoMemoryErr);
    }
  }

  // Registered only while the innermost open element is a leaf being built.
  static void XMLCALL OnText(void *context, const XML_Char *text, int length) {
    auto *builder = static_cast<PlistBuilder *>(context);
    try {
      builder->text_.append(text, static_cast<size_t>(length));
    } catch (const std::bad_alloc &) {
      builder->Fail(kNoMemoryErr);
    }
  }

 private:
  // Character data matters only while the innermost open element is a leaf
  // being built: expat need not report the white space between the other
  // elements. Start, End and Fail switch it where that changes.
  void SetTextHandler(bool wanted) {
    if (wanted == textHandlerSet_) return;
    XML_SetCharacterDataHandler(parser_, wanted ? OnText : nullptr);
    textHandlerSet_ = wanted;
  }

  struct Frame {
    Kind kind;
    int32_t children = 0;
    // array and dict: where its elements (keys and values of a dict, in
    // turn) begin in values_.
    size_t firstValue = 0;
  };

  void Start(const char *name) {
    ++depth_;
    if (depth_ == 1) {
      rootIsPlist_ = strcmp(name, "plist") == 0;
      if (rootIsPlist_) frames_.push_back(Frame{Kind::kPlist});
      return;
    }
    if (depth_ == 2 && ++plistChildren_ > 1) Fail(kMalformedErr);
    if (err_ != kNoErr || !rootIsPlist_) return;
    if (skipDepth_ > 0) {
      ++skipDepth_;
      return;
    }
    const Frame &parent = frames_.back();
    if (IsLeaf(parent.kind)) {
      // Children of a leaf element are never converted.
      skipDepth_ = 1;
      SetTextHandler(false);
      return;
    }
    Kind kind;
    bool known = KindOfName(name, &kind);
    bool keyPosition = parent.kind == Kind::kDict && parent.children % 2 == 0;
    if (!known || keyPosition != (kind == Kind::kKey)) {
      Fail(kMalformedErr);
      return;
    }
    Frame frame{kind};
    if (kind == Kind::kArray || kind == Kind::kDict) {
      if (++containers_ > kKVLMaxNestingDepth) {
        Fail(kMalformedErr);
        return;
      }
      frame.firstValue = values_.size();
      frames_.push_back(frame);
      return;
    }
    text_.clear();
    frames_.push_back(frame);
    SetTextHandler(true);
  }

  void End() {
    --depth_;
    if (err_ != kNoErr || !rootIsPlist_) return;
    if (skipDepth_ > 0) {
      // Back in the leaf whose child was skipped.
      if (--skipDepth_ == 0) SetTextHandler(true);
      return;
    }
    Frame frame = frames_.back();
    frames_.pop_back();
    if (frame.kind == Kind::kPlist) return;
    if (IsLeaf(frame.kind)) {
      SetTextHandler(false);
    } else {
      --containers_;
    }

    KVTypeRef object = nullptr;
    int32_t err = Convert(frame, &object);
    if (err != kNoErr) {
      Fail(err);
      return;
    }
    Frame &parent = frames_.back();
    parent.children += 1;
    if (parent.kind == Kind::kPlist) {
      root_ = object;
      return;
    }
    try {
      values_.push_back(object);
    } catch (const std::bad_alloc &) {
      KVRelease(object);
      throw;
    }
  }

  // The object of a finished element; the frame's own references pass to it.
  int32_t Convert(Frame &frame, KVTypeRef *outObject) {
    switch (frame.kind) {
      case Kind::kArray: {
        size_t count = values_.size() - frame.firstValue;
        if (count > INT32_MAX) return kOverflowErr;
        KVArrayRef array = nullptr;
        int32_t err =
            KVLArrayCreateAdopting(values_.data() + frame.firstValue, static_cast<int32_t>(count), &array);
        // The array took over the references, also on failure.
        values_.resize(frame.firstValue);
        *outObject = array;
        return err;
      }
      case Kind::kDict: {
        // A key without its value.
        if (frame.children % 2 != 0) return kMalformedErr;
        size_t count = values_.size() - frame.firstValue;
        KVDictionaryRef dictionary = nullptr;
        int32_t err = KVLDictionaryCreateAdopting(values_.data() + frame.firstValue,
                                                  static_cast<int32_t>(count / 2), &dictionary);
        // The dictionary took over the references, also on failure.
        values_.resize(frame.firstValue);
        *outObject = dictionary;
        return err;
      }
      case Kind::kKey: return shared_.Key(text_.data(), text_.size(), outObject);
      case Kind::kString: {
        if (text_.size() > INT32_MAX) return kOverflowErr;
        // expat never reports a NUL character.
        KVStringRef string = nullptr;
        int32_t err = KVLStringCreateUTF8(text_.data(), static_cast<int32_t>(text_.size()), &string);
        *outObject = string;
        return err;
      }
      case Kind::kInteger: return SharedInteger(outObject);
      case Kind::kReal: {
        int64_t value = 0;
        int32_t err = ScanReal(text_, &value);
        if (err != kNoErr) return err;
        KVNumberRef number = nullptr;
        err = KVLNumberCreate(nullptr, value, &number);
        *outObject = number;
        return err;
      }
      case Kind::kDate: return ScanDate(text_, outObject);
      case Kind::kData: return DecodeBase64(text_, decoded_, outObject);
      case Kind::kTrue: *outObject = kKVBooleanTrue; return kNoErr;
      case Kind::kFalse: *outObject = kKVBooleanFalse; return kNoErr;
      case Kind::kPlist: break;
    }
    return kGenericErr;
  }

  // Numbers cannot change: the integers of one value share one object.
  int32_t SharedInteger(KVTypeRef *outObject) {
    int64_t value = 0;
    if (!ScanPlainDecimal(text_, &value)) {
      int32_t err = ScanInteger(text_, &value);
      if (err != kNoErr) return err;
    }
    return shared_.Number(value, outObject);
  }

  void ReleaseValuesFrom(size_t first) {
    for (size_t i = first; i < values_.size(); ++i) KVRelease(values_[i]);
    values_.resize(first);
  }

  // Keeps the first error; from then on nothing more is built.
  void Fail(int32_t err) {
    if (err_ == kNoErr) err_ = err;
    SetTextHandler(false);
    Abandon();
  }

  void Abandon() {
    frames_.clear();
    ReleaseValuesFrom(0);
  }

  XML_Parser parser_;
  bool textHandlerSet_ = false;
  int32_t err_ = kNoErr;
  int32_t depth_ = 0;
  int32_t skipDepth_ = 0;
  int32_t containers_ = 0;
  int32_t plistChildren_ = 0;
  bool rootIsPlist_ = false;
  std::vector<Frame> frames_;
  std::vector<KVTypeRef> values_;
  std::string text_;
  std::string decoded_;
  KVLSharedObjects shared_;
  KVTypeRef root_ = nullptr;
};

}  // namespace

int32_t KVLXMLReadBytes(KVAllocatorRef allocator, const void *bytes, size_t length, KVTypeRef *outObject) {
  if (allocator != nullptr || bytes == nullptr || outObject == nullptr) return kParamErr;
  if (length > INT_MAX) return kOverflowErr;
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (parser == nullptr) return kNoMemoryErr;
  PlistBuilder builder(parser);
  XML_SetUserData(parser, &builder);
  XML_SetElementHandler(parser, PlistBuilder::OnStart, PlistBuilder::OnEnd);
  bool wellFormed =
      XML_Parse(parser, static_cast<const char *>(bytes), static_cast<int>(length), 1) != XML_STATUS_ERROR;
  XML_ParserFree(parser);
  return builder.Finish(wellFormed, outObject);
}

KVTypeRef KVXMLRead(KVAllocatorRef allocator, KVTypeRef data) {
  uint8_t *bytes = nullptr;
  int32_t length = 0;
  if (KVLDataGetBytesAndLength(data, &bytes, &length) != kNoErr) return nullptr;
  KVTypeRef object = nullptr;
  return KVLXMLReadBytes(allocator, bytes, static_cast<size_t>(length), &object) == kNoErr ? object : nullptr;
}
