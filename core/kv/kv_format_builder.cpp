/*
 * Builds object trees by reading a format one character at a time and taking the values from a
 * variable argument list. The create and append calls all end in KVLBuildFormatted, which runs one
 * Builder per call. Brackets change which container is current, a key waits in the builder until
 * its value comes, and Add puts that value in place. The argument list is shared by pointer, so
 * arguments are consumed in the order the format names them. The first failing step ends the run,
 * and the destructor then releases what the builder still owns.
 */
#include "core/kv/kv_format_builder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/format/format.h"
#include "core/kv/kv.h"
#include "core/kv/kv_key_objects.h"
#include "core/kv/kv_utilities.h"
#include "core/text/text_hex.h"

namespace {

// One conversion as read after a '%'. For "%.3ks=" it holds precision 3 and character 'k'; the 's'
// and the '=' are left for Key.
struct Conversion {
  int32_t hashes = 0;
  int32_t longs = 0;
  bool hasPrecision = false;
  int32_t precision = 0;
  char character = 0;
};

class Builder {
 public:
  Builder(KVTypeRef container, va_list *args) : current_(container), args_(args) {}
  ~Builder() {
    KVRelease(pendingKey_);
    KVRelease(result_);
    for (KVTypeRef object : loose_) KVRelease(object);
  }
  Builder(const Builder &) = delete;
  Builder &operator=(const Builder &) = delete;

  int32_t Run(const char *format);

  // The result, now owned by the caller.
  KVTypeRef TakeResult() {
    // Clearing the member keeps the destructor from releasing what the caller now owns.
    KVTypeRef result = result_;
    result_ = nullptr;
    return result;
  }

 private:
  int32_t Open(char bracket);
  int32_t Close();
  int32_t Text(const char **cursor);
  int32_t ReadConversion(const char **cursor, Conversion *conversion);
  int32_t Key(const char **cursor, const Conversion &conversion);
  int32_t Value(const Conversion &conversion);
  int32_t SetPendingKey(KVTypeRef key);
  int32_t Add(KVTypeRef value);
  // Adds an object the builder made and drops the builder's reference.
  int32_t AddCreated(int32_t createErr, KVTypeRef value);
  int32_t AddText(const char *text, size_t length);
  int32_t AddUUIDText(const uint8_t *uuid);
  int32_t AddAddress(const Conversion &conversion);
  void DropKey() {
    KVRelease(pendingKey_);
    pendingKey_ = nullptr;
  }
  bool InDictionary() const { return KVIsDictionary(current_); }

  // Borrowed, not retained. Null while a create-mode format is outside any container.
  KVTypeRef current_;
  // The containers to return to, outermost first, also borrowed. The bottom entry is the starting
  // container, null in create mode, so the depth equals the number of open brackets in both modes.
  std::vector<KVTypeRef> stack_;
  // An owned reference, given up through DropKey or the destructor.
  KVTypeRef pendingKey_ = nullptr;
  KVTypeRef result_ = nullptr;
  // Values made outside any container after the result; kept alive while
  // the format may still add to them.
  std::vector<KVTypeRef> loose_;
  // A pointer, so that a va_arg in one method moves the list for all the others.
  va_list *args_;
};

// Each case must leave p behind what it has read. Text and ReadConversion move it themselves, and
// an item takes at least one character, so the loop cannot stall.
int32_t Builder::Run(const char *format) {
  const char *p = format;
  while (*p != '\0') {
    int32_t err = kNoErr;
    switch (*p) {
      case '[':
      case '{': err = Open(*p++); break;
      case ']':
      case '}':
        ++p;
        err = Close();
        break;
      case '%': {
        ++p;
        Conversion conversion;
        err = ReadConversion(&p, &conversion);
        // This break leaves the switch with err set, and the test after the switch returns it.
        if (err != kNoErr) break;
        err = conversion.character == 'k' ? Key(&p, conversion) : Value(conversion);
        break;
      }
      default: err = Text(&p); break;
    }
    if (err != kNoErr) return err;
  }
  return kNoErr;
}

int32_t Builder::Open(char bracket) {
  KVTypeRef container = nullptr;
  if (bracket == '[') {
    container = KVArrayCreateStandard();
  } else {
    container = KVDictionaryCreateStandard();
  }
  if (container == nullptr) return kNoMemoryErr;
  // Add must run while current_ is still the outer container: it stores the new one there and, in
  // a dictionary, uses up the pending key. Only then does the new container become current.
  int32_t err = Add(container);
  if (err == kNoErr) {
    stack_.push_back(current_);
    current_ = container;
  }
  // Its container, the result or the loose list holds it now.
  KVRelease(container);
  return err;
}

int32_t Builder::Close() {
  // In append mode the caller's own container is not on the stack while it is current, so a format
  // cannot close it.
  if (stack_.empty()) return kMalformedErr;
  current_ = stack_.back();
  stack_.pop_back();
  return kNoErr;
}

// Only '=', ';' and the end stop a text, so "ab%i;" is the single string "ab%i" and reads no
// argument. In "{a=1;b=2;}" the texts are a key "a", a string "1", a key "b" and a string "2"; the
// last ';' is needed to keep '}' out of the string.
int32_t Builder::Text(const char **cursor) {
  const char *begin = *cursor;
  size_t length = strcspn(begin, "=;");
  const char *end = begin + length;
  *cursor = *end != '\0' ? end + 1 : end;
  if (*end != '=') return AddText(begin, length);
  KVStringRef key = nullptr;
  int32_t err = KVLCreateTextKey(begin, length, &key);
  return err != kNoErr ? err : SetPendingKey(key);
}

// Reads '#' and 'l' in any mix, then an optional precision, then one character. The cursor moves
// only on success. A '.' without digits gives precision 0.
int32_t Builder::ReadConversion(const char **cursor, Conversion *conversion) {
  const char *p = *cursor;
  for (;; ++p) {
    if (*p == '#') {
      ++conversion->hashes;
    } else if (*p == 'l') {
      ++conversion->longs;
    } else {
      break;
    }
  }
  if (*p == '.') {
    ++p;
    conversion->hasPrecision = true;
    if (*p == '*') {
      ++p;
      // The precision argument comes before the value it limits: "%.*s" takes the int first, then
      // the text.
      conversion->precision = va_arg(*args_, int);
      if (conversion->precision < 0) return kSizeErr;
    } else {
      int64_t precision = 0;
      for (; *p >= '0' && *p <= '9'; ++p) {
        precision = precision * 10 + (*p - '0');
        // Tested after each digit, so the 64-bit value never gets beyond ten times INT32_MAX plus
        // 9 and cannot overflow.
        if (precision > INT32_MAX) return kSizeErr;
      }
      conversion->precision = static_cast<int32_t>(precision);
    }
  }
  // Stops before the terminator is taken as the conversion character and the cursor steps past the
  // end of the format.
  if (*p == '\0') return kFormatErr;
  conversion->character = *p++;
  *cursor = p;
  return kNoErr;
}

// Called with the cursor just after the 'k'. The local key is an owned reference in each case, so
// it must be either released or handed to SetPendingKey. With "%.*ks=", 3 and "abcdef", the key is
// "abc".
int32_t Builder::Key(const char **cursor, const Conversion &conversion) {
  const char *p = *cursor;
  char letter = *p;
  if (letter == '\0') return kFormatErr;
  ++p;
  if (conversion.hasPrecision && letter != 's') return kFormatErr;
  KVTypeRef key = nullptr;
  int32_t err = kNoErr;
  switch (letter) {
    case 'C': {
      KVStringRef string = nullptr;
      err = KVLCreateCodeKey(va_arg(*args_, uint32_t), &string);
      key = string;
      break;
    }
    case 'O':
    case 'o':
      key = va_arg(*args_, KVTypeRef);
      if (key == nullptr) return kParamErr;
      // Balances the release that DropKey or the destructor does later; the caller keeps its own
      // reference.
      KVRetain(key);
      break;
    case 'U': {
      const auto *uuid = va_arg(*args_, const uint8_t *);
      if (uuid == nullptr) return kParamErr;
      char text[kUUIDTextSize];
      UUIDToText(uuid, false, text);
      KVStringRef string = nullptr;
      err = KVLCreateTextKey(text, strlen(text), &string);
      key = string;
      break;
    }
    case 's': {
      const char *text = va_arg(*args_, const char *);
      if (text == nullptr) return kParamErr;
      // With a precision, strnlen looks at no more than that many bytes, so the text then needs no
      // terminator.
      size_t length =
          conversion.hasPrecision ? strnlen(text, static_cast<size_t>(conversion.precision)) : strlen(text);
      KVStringRef string = nullptr;
      err = KVLCreateTextKey(text, length, &string);
      key = string;
      break;
    }
    default: return kFormatErr;
  }
  if (err != kNoErr) return err;
  if (*p != '=') {
    KVRelease(key);
    return kFormatErr;
  }
  *cursor = p + 1;
  return SetPendingKey(key);
}

// Takes over the reference whether it succeeds or not, so callers must not release the key after a
// failure.
int32_t Builder::SetPendingKey(KVTypeRef key) {
  if (!InDictionary() || pendingKey_ != nullptr) {
    KVRelease(key);
    return kMalformedErr;
  }
  pendingKey_ = key;
  return kNoErr;
}

int32_t Builder::Value(const Conversion &conversion) {
  char c = conversion.character;
  // Tested before any value is read, so a refused precision takes no further argument.
  if (conversion.hasPrecision && c != 's' && c != 'U' && c != 'a') return kFormatErr;
  switch (c) {
    case 'O':
    case 'o': {
      KVTypeRef object = va_arg(*args_, KVTypeRef);
      // This comes before the '#' tests, so a null object is skipped for a copy or a merge as
      // well. Dropping the key leaves the dictionary ready for the next pair.
      if (object == nullptr) {
        DropKey();
        return kNoErr;
      }
      if (conversion.hashes >= 2) {
        if (!KVIsDictionary(object)) return kTypeErr;
        // A merge brings its own keys, so a pending key would have no value to go with.
        if (!InDictionary() || pendingKey_ != nullptr) return kParamErr;
        return KVDictionaryMergeFrom(current_, object);
      }
      if (conversion.hashes == 1) {
        KVTypeRef copy = nullptr;
        int32_t err = KVLCreateDeepCopy(object, &copy);
        return AddCreated(err, copy);
      }
      return Add(object);
    }
    case 's': {
      const char *text = va_arg(*args_, const char *);
      if (text == nullptr) {
        DropKey();
        return kNoErr;
      }
      size_t length =
          conversion.hasPrecision ? strnlen(text, static_cast<size_t>(conversion.precision)) : strlen(text);
      return AddText(text, length);
    }
    case 'i': {
      // The argument type must match exactly: without an 'l' an int is read and widened with its
      // sign, with one or more an int64_t is read.
      int64_t value = conversion.longs > 0 ? va_arg(*args_, int64_t) : va_arg(*args_, int);
      KVNumberRef number = nullptr;
      int32_t err = KVLNumberCreate(nullptr, value, &number);
      return AddCreated(err, number);
    }
    // The two booleans are shared constants, not objects made here, so they go through Add and not
    // AddCreated.
    case 'b': return Add(va_arg(*args_, int) != 0 ? kKVBooleanTrue : kKVBooleanFalse);
    case 'C': {
      KVStringRef string = nullptr;
      int32_t err = KVLCreateCodeKey(va_arg(*args_, uint32_t), &string);
      return AddCreated(err, string);
    }
    case 'D':
    case 'd': {
      const void *bytes = va_arg(*args_, const void *);
      size_t length = va_arg(*args_, size_t);
      if (bytes == nullptr && length > 0) return kParamErr;
      // The length is cast to int32_t below; a larger one would be cut.
      if (length > INT32_MAX) return kOverflowErr;
      KVDataRef data = nullptr;
      int32_t err = KVLDataCreate(nullptr, bytes, static_cast<int32_t>(length), &data);
      return AddCreated(err, data);
    }
    case 'T': {
      int32_t fields[6];
      // Read in a loop because the evaluation order of function arguments is unspecified; six
      // va_arg calls inside the call below could mix up the fields.
      for (int32_t &field : fields) field = va_arg(*args_, int);
      KVDateRef date = nullptr;
      int32_t err =
          KVLDateCreate(nullptr, fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], &date);
      return AddCreated(err, date);
    }
    case 'U': {
      const auto *uuid = va_arg(*args_, const uint8_t *);
      if (uuid == nullptr) return kParamErr;
      return AddUUIDText(uuid);
    }
    case 'a': return AddAddress(conversion);
    case '@': {
      // Gives access to a container in the middle of a format: in "{%kC=[%@]}" it is the inner
      // array. Outside any container in create mode the caller gets null.
      auto *reference = va_arg(*args_, KVTypeRef *);
      if (reference == nullptr) return kParamErr;
      *reference = current_;
      return kNoErr;
    }
    default: return kFormatErr;
  }
}

int32_t Builder::AddText(const char *text, size_t length) {
  KVStringRef string = nullptr;
  int32_t err = KVLCreateTextKey(text, length, &string);
  return AddCreated(err, string);
}

int32_t Builder::AddUUIDText(const uint8_t *uuid) {
  char text[kUUIDTextSize];
  UUIDToText(uuid, false, text);
  return AddText(text, strlen(text));
}

int32_t Builder::AddAddress(const Conversion &conversion) {
  const void *address = va_arg(*args_, const void *);
  if (address == nullptr) return kParamErr;
  char *text = nullptr;
  int32_t length = conversion.hashes >= 2 ? FormatAlloc(&text, "%##a", address)
                                          : FormatAlloc(&text, "%.*a", conversion.precision, address);
  // A negative length is an error code of the formatter and is passed on unchanged.
  if (length < 0) return length;
  int32_t err = length > 0 ? AddText(text, static_cast<size_t>(length)) : kGenericErr;
  free(text);
  return err;
}

// Does not take over the caller's reference: outside any container the builder retains the value
// for itself.
int32_t Builder::Add(KVTypeRef value) {
  if (current_ == nullptr) {
    KVRetain(value);
    // Only the first value outside any container becomes the result. For "[%i][%i]" that is the
    // first array; the second goes to the loose list, which keeps it alive while it is being
    // filled.
    if (result_ == nullptr) {
      result_ = value;
    } else {
      loose_.push_back(value);
    }
    return kNoErr;
  }
  if (!InDictionary()) return KVArrayAppendValue(current_, value);
  if (pendingKey_ == nullptr) return kMalformedErr;
  int32_t err = KVDictionarySetValue(current_, pendingKey_, value);
  // The key is used up even if the dictionary refused the value, so it cannot attach to a later
  // one.
  DropKey();
  return err;
}

// Takes the creation result as well, so that a failed creation returns before the value is
// touched.
int32_t Builder::AddCreated(int32_t createErr, KVTypeRef value) {
  if (createErr != kNoErr) return createErr;
  int32_t err = Add(value);
  KVRelease(value);
  return err;
}

}  // namespace

int32_t KVLBuildFormatted(KVAllocatorRef allocator, KVTypeRef container, KVTypeRef *outObject,
                          const char *format, va_list args) {
  if (allocator != nullptr || format == nullptr) return kParamErr;
  if (container != nullptr && !KVIsContainer(container)) return kTypeErr;
  va_list copy;
  // The copy leaves the caller's list where it was. It is also needed for the address: where
  // va_list is an array type, the parameter is only a pointer and &args would have the wrong type.
  va_copy(copy, args);
  int32_t err = kNoErr;
  {
    Builder builder(container, &copy);
    err = builder.Run(format);
    // On an error the result stays with the builder, whose destructor releases it at the end of
    // this scope. An empty format succeeds with a null result.
    if (err == kNoErr && container == nullptr) {
      KVTypeRef result = builder.TakeResult();
      if (outObject != nullptr) {
        *outObject = result;
      } else {
        KVRelease(result);
      }
    }
  }
  va_end(copy);
  return err;
}

int32_t KVCreateFormattedV(KVAllocatorRef allocator, KVTypeRef *outObject, const char *format, va_list args) {
  return KVLBuildFormatted(allocator, nullptr, outObject, format, args);
}

int32_t KVCreateFormatted(KVAllocatorRef allocator, KVTypeRef *outObject, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int32_t err = KVLBuildFormatted(allocator, nullptr, outObject, format, args);
  va_end(args);
  return err;
}

int32_t KVAppendFormattedV(KVAllocatorRef allocator, KVTypeRef container, const char *format, va_list args) {
  // KVLBuildFormatted takes a null container as create mode and skips its class test then, so
  // append calls make the test themselves.
  if (!KVIsContainer(container)) return kTypeErr;
  return KVLBuildFormatted(allocator, container, nullptr, format, args);
}

int32_t KVAppendFormatted(KVAllocatorRef allocator, KVTypeRef container, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int32_t err = KVAppendFormattedV(allocator, container, format, args);
  va_end(args);
  return err;
}
