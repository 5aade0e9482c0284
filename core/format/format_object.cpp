// %@: descriptions of property-list objects.
#include <cinttypes>
#include <cstdio>

#include "core/format/format_internal.h"
#include "core/kv/kv.h"
#include "core/text/text_utf8.h"

namespace {

// The text is written by its stored length, not up to a terminator.
void Quoted(FormatOut &out, KVTypeRef string) {
  out.Char('"');
  out.Write(KVStringGetCStringPtr(string, kKVStringEncodingUTF8), static_cast<size_t>(KVStringGetLength(string)));
  out.Char('"');
}

void Number(FormatOut &out, KVTypeRef number) {
  int64_t value = 0;
  if (!KVNumberGetValue(number, kKVNumberSInt64Type, &value)) {
    out.Write("<< BAD NUMBER >>");
    return;
  }
  // Enough for the longest value, -9223372036854775808, which has 20 characters plus the
  // terminator.
  char text[24];
  out.Write(text, static_cast<size_t>(snprintf(text, sizeof text, "%" PRId64, value)));
}

void Date(FormatOut &out, KVTypeRef date) {
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  KVDateGetComponents(date, &year, &month, &day, &hour, &minute, &second);
  out.Printf("%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
}

// Separates collections that need several lines from the empty ones, which stay on the current
// line as [] or {}. type must be the object's own type, as it decides which count function is
// called.
bool IsNonEmptyCollection(KVTypeID type, KVTypeRef object) {
  return (type == kKVArrayTypeID && KVArrayGetCount(object) > 0) ||
         (type == kKVDictionaryTypeID && KVDictionaryGetCount(object) > 0);
}

// Multi-line description. Every line is indented four spaces per level; a
// description starts where the caller left off (its first line's indentation
// written) and ends without a line feed, except that data dumps end with one.
class Describer {
 public:
  // alternate: 1 prints keys, 2 prints values as the builder conversions
  // that would make them.
  Describer(FormatOut &out, int32_t alternate) : out_(out), alternate_(alternate) {}

  // Recurses through Array, Dictionary and Pair, so the call depth follows the nesting of the
  // object.
  void Describe(KVTypeRef object, int64_t level) {
    KVTypeID type = KVGetTypeID(object);
    switch (type) {
      case kKVArrayTypeID: Array(object, level); break;
      case kKVDictionaryTypeID: Dictionary(object, level); break;
      case kKVBooleanTypeID: out_.Write(KVBooleanGetValue(object) ? "true" : "false"); break;
      case kKVNumberTypeID: Number(out_, object); break;
      case kKVStringTypeID: Quoted(out_, object); break;
      case kKVDateTypeID: Date(out_, object); break;
      case kKVDataTypeID: Dump(object, level); break;
      default: out_.Printf("<<UNKNOWN KV OBJECT TYPE: %d>>", static_cast<int>(type)); break;
    }
  }

  // Data: a one-line dump where it stands when short and not inside a
  // collection, else on the following lines one level deeper.
  void Dump(KVTypeRef data, int64_t level, bool inCollection = false) {
    // At the top level 16 bytes stay on the current line, while 17 move to the next line one level
    // deeper.
    auto length = static_cast<size_t>(KVDataGetLength(data));
    if (inCollection || length > 16) {
      out_.Char('\n');
      ++level;
    }
    // Precision 1 makes the dump indent its own lines and end with a line feed, so callers add
    // neither.
    FormatDumpBytes(out_, KVDataGetBytePtr(data), length, length, 1, static_cast<int32_t>(level), 0);
  }

 private:
  // The builder conversion that would make a value of this class, or null.
  static const char *Conversion(KVTypeID type, bool key) {
    // Arrays and dictionaries yield null, which makes the callers describe their contents even
    // when conversions are asked for. key matters for strings alone.
    switch (type) {
      case kKVStringTypeID: return key ? "%ks" : "%s";
      case kKVBooleanTypeID: return "%b";
      case kKVDataTypeID: return "%D";
      case kKVDateTypeID: return "%T";
      case kKVNumberTypeID: return "%i";
      default: return nullptr;
    }
  }

  // Elements stand one level below the brackets, each on its own line. The line feed after the
  // closing bracket is left to the caller.
  void Array(KVTypeRef array, int64_t level) {
    int32_t count = KVArrayGetCount(array);
    if (count == 0) {
      out_.Write("[]");
      return;
    }
    out_.Write("[\n");
    for (int32_t i = 0; i < count && !out_.Failed(); ++i) {
      KVTypeRef element = KVArrayGetValueAtIndex(array, i);
      KVTypeID type = KVGetTypeID(element);
      const char *conversion = alternate_ == 2 ? Conversion(type, false) : nullptr;
      // A dump writes its own indentation and final line feed, so this branch skips the ones that
      // the other elements get below.
      if (conversion == nullptr && type == kKVDataTypeID) {
        FormatDumpBytes(out_, KVDataGetBytePtr(element), static_cast<size_t>(KVDataGetLength(element)),
                        static_cast<size_t>(KVDataGetLength(element)), 1, static_cast<int32_t>(level + 2), 0);
        continue;
      }
      out_.Indent(level + 1);
      if (conversion != nullptr) out_.Write(conversion);
      else Describe(element, level + 1);
      out_.Char('\n');
    }
    out_.Indent(level);
    out_.Char(']');
  }

  // Carries the describer and the level through the single context pointer of the dictionary
  // callback. It lives on the stack of Dictionary and is valid just during that iteration.
  struct PairContext {
    Describer *describer;
    int64_t level;
  };

  // Static because the iteration takes a plain function pointer; it forwards to the member
  // overload.
  static void Pair(KVTypeRef key, KVTypeRef value, void *context) {
    auto *pair = static_cast<PairContext *>(context);
    pair->describer->Pair(key, value, pair->level);
  }

  void Pair(KVTypeRef key, KVTypeRef value, int64_t level) {
    // The callback returns nothing and so cannot stop the iteration; after a sink error each
    // remaining pair returns here at once.
    if (out_.Failed()) return;
    out_.Indent(level);
    KVTypeID keyType = KVGetTypeID(key);
    // Level 1 replaces keys and level 2 replaces values, so a pair never shows conversions on both
    // sides.
    const char *keyConversion = alternate_ == 1 ? Conversion(keyType, true) : nullptr;
    if (keyConversion != nullptr) {
      out_.Write(keyConversion);
    } else if (keyType == kKVStringTypeID) {
      // String keys are written without quotes, unlike string values: the key a with the text b
      // prints a="b".
      out_.Write(KVStringGetCStringPtr(key, kKVStringEncodingUTF8), static_cast<size_t>(KVStringGetLength(key)));
    } else {
      Describe(key, level);
    }
    out_.Char('=');

    KVTypeID type = KVGetTypeID(value);
    const char *conversion = alternate_ == 2 ? Conversion(type, false) : nullptr;
    if (conversion != nullptr) {
      out_.Write(conversion);
      out_.Char('\n');
    } else if (IsNonEmptyCollection(type, value)) {
      out_.Char('\n');
      out_.Indent(level);
      Describe(value, level);
      out_.Char('\n');
    } else if (type == kKVDataTypeID) {
      // No line feed follows here because the dump has already written one.
      Dump(value, level, true);
    } else {
      Describe(value, level);
      out_.Char('\n');
    }
  }

  // Pairs are indented one level deeper than the braces and appear in the order in which the
  // iteration delivers them.
  void Dictionary(KVTypeRef dictionary, int64_t level) {
    if (KVDictionaryGetCount(dictionary) == 0) {
      out_.Write("{}");
      return;
    }
    out_.Write("{\n");
    PairContext context = {this, level + 1};
    KVDictionaryApplyFunction(dictionary, &Describer::Pair, &context);
    out_.Indent(level);
    out_.Char('}');
  }

  FormatOut &out_;
  int32_t alternate_;
};

}  // namespace

// Null, booleans, numbers and strings are padded to the width as single items. Dates, data and
// collections use the width as an indentation level instead.
void FormatObject(FormatOut &out, FormatSpec spec, va_list *args) {
  KVTypeRef object = va_arg(*args, KVTypeRef);
  FormatSetQuotes(&spec);
  if (object == nullptr) {
    out.Padded(spec, "<<NULL>>");
    return;
  }
  KVTypeID type = KVGetTypeID(object);
  switch (type) {
    case kKVBooleanTypeID: out.Padded(spec, KVBooleanGetValue(object) ? "true" : "false"); return;
    case kKVNumberTypeID: {
      int64_t value = 0;
      char text[24];
      // Formats the number here rather than through Number, because the padding needs the finished
      // text and its length.
      if (KVNumberGetValue(object, kKVNumberSInt64Type, &value)) {
        out.Padded(spec, text, static_cast<size_t>(snprintf(text, sizeof text, "%" PRId64, value)));
      } else {
        out.Padded(spec, "<< BAD NUMBER >>");
      }
      return;
    }
    case kKVStringTypeID: {
      const char *text = KVStringGetCStringPtr(object, kKVStringEncodingUTF8);
      auto length = static_cast<size_t>(KVStringGetLength(object));
      // The precision is a limit in bytes; a string that is no longer than it is left alone.
      if (spec.havePrecision && length > static_cast<size_t>(spec.precision)) {
        length = UTF8TruncatedLength(text, length, static_cast<size_t>(spec.precision));
      }
      out.Padded(spec, text, length);
      return;
    }
    default: break;
  }
  // Multi-line descriptions take the width as their indentation level.
  Describer describer(out, spec.altCount);
  // Goes straight to Dump, since a dump indents itself and the Indent below would shift its first
  // line twice.
  if (type == kKVDataTypeID) {
    describer.Dump(object, spec.width);
    return;
  }
  // Describe expects the first line's indentation to be there already.
  out.Indent(spec.width);
  describer.Describe(object, spec.width);
  // Collections get a final line feed; a date or an unknown type leaves the line open.
  if (type == kKVArrayTypeID || type == kKVDictionaryTypeID) out.Char('\n');
}
