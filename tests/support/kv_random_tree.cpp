/*
 * Builds a property-list tree from a seed. MakeRoot picks the outer object, and Make recurses
 * through MakeArray and MakeDictionary until maxDepth leaves only scalars. All choices draw from
 * one generator in turn, so a seed and its options give the same tree again in the same build, and
 * adding or moving a draw changes the trees that existing seeds give.
 */
#include "tests/support/kv_random_tree.h"

#include <random>
#include <string>

#include "core/kv/kv.h"

namespace {

class TreeMaker {
 public:
  TreeMaker(uint64_t seed, const RandomTreeOptions &options) : random_(seed), options_(options) {}

  // Mostly a container; a scalar now and then.
  KVTypeRef MakeRoot() {
    // Of 8 draws one gives any kind, two an array and five a dictionary.
    switch (Below(8)) {
      case 0: return Make(0);
      case 1:
      case 2: return MakeArray(0);
      default: return MakeDictionary(0);
    }
  }

  KVTypeRef Make(int32_t depth) {
    // At maxDepth only the first 6 cases, all scalars, can come up, which ends the recursion.
    // Strings hold two of them and so come twice as often as each other scalar.
    int kinds = depth < options_.maxDepth ? 8 : 6;
    switch (Below(kinds)) {
      case 0: return MakeString();
      case 1: return MakeNumber();
      case 2: return Below(2) ? kKVBooleanTrue : kKVBooleanFalse;
      case 3: return MakeData();
      case 4: return MakeDate();
      case 5: return MakeString();
      case 6: return MakeArray(depth);
      default: return MakeDictionary(depth);
    }
  }

 private:
  // The distribution includes both ends, hence n - 1; n must be at least 1, as 0 would wrap to the
  // full 32-bit range.
  uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random_); }

  // Writes c as UTF-8 in one to four bytes: 0xE9 becomes C3 A9, from 0xC0 | 3 and 0x80 | 0x29.
  // Surrogates are not caught here, so the caller must not pass them.
  void AppendCodePoint(std::string &text, uint32_t c) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | c >> 6);
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      text += static_cast<char>(0xE0 | c >> 12);
      text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | c >> 18);
      text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  std::string Text() {
    static constexpr char kSpecial[] = {'&', '<', '>', '"', '\'', ' ', '\t', '\n', '\r', ']'};
    // Counts characters, not bytes: one text in four has up to 299, the others up to 11, and
    // either can be empty.
    uint32_t length = Below(4) == 0 ? Below(300) : Below(12);
    std::string text;
    for (uint32_t i = 0; i < length; ++i) {
      switch (Below(8)) {
        case 0: {
          char c = kSpecial[Below(sizeof kSpecial)];
          // Replaced rather than drawn again, so the option does not shift the draws that follow.
          if (c == '\r' && !options_.carriageReturns) c = '\n';
          text += c;
          break;
        }
        case 1: AppendCodePoint(text, 0x80 + Below(0x780)); break;
        case 2: {
          uint32_t c = 0x800 + Below(0xF000 - 0x800);
          // Surrogates are not valid in UTF-8, so they move down to 0xD000 to 0xD7FF: 0xD800
          // becomes 0xD000. The draw ends at 0xEFFF.
          if (c >= 0xD800 && c <= 0xDFFF) c -= 0x800;
          AppendCodePoint(text, c);
          break;
        }
        case 3: AppendCodePoint(text, 0x10000 + Below(0x100000 - 0x10000)); break;
        // Half of the characters are printable ASCII, from '!' to '~' (33 + 93 = 126).
        default: text += static_cast<char>('!' + Below(94)); break;
      }
    }
    return text;
  }

  KVTypeRef MakeString() {
    std::string text = Text();
    return KVStringCreateWithBytes(nullptr, text.data(), static_cast<int32_t>(text.size()),
                                   kKVStringEncodingUTF8, false);
  }

  KVTypeRef MakeNumber() {
    // Values at and around the limits of 8, 16, 32 and 64 bits, where an integer's stored width
    // may change.
    static constexpr int64_t kEdges[] = {0,         1,          255,        256,       65535,       65536,
                                         INT32_MAX, 4294967295, 4294967296, -1,        -256,        INT64_MIN,
                                         INT64_MAX, INT32_MIN,  -65536,     1LL << 40, -(1LL << 40)};
    int64_t value;
    switch (Below(3)) {
      case 0: value = kEdges[Below(sizeof kEdges / sizeof kEdges[0])]; break;
      // From -1000 to 68999, across the 16-bit limit.
      case 1: value = static_cast<int64_t>(Below(70000)) - 1000; break;
      default: value = static_cast<int64_t>(random_()); break;
    }
    KVNumberRef number = nullptr;
    KVLNumberCreate(nullptr, value, &number);
    return number;
  }

  KVTypeRef MakeData() {
    static constexpr uint32_t kLengths[] = {0, 1, 2, 3, 14, 15, 16, 53, 54, 55, 56, 255, 256, 1000};
    // Half of the blocks take a length from the table, the others any from 0 to 199.
    uint32_t length = Below(2) ? kLengths[Below(sizeof kLengths / sizeof kLengths[0])] : Below(200);
    std::string bytes;
    for (uint32_t i = 0; i < length; ++i) bytes += static_cast<char>(Below(256));
    return KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(length));
  }

  KVTypeRef MakeDate() {
    int32_t year =
        options_.fourDigitYears ? 1 + static_cast<int32_t>(Below(9999)) : static_cast<int32_t>(Below(16384));
    // Days stop at 28, so each date exists in whatever month is drawn.
    return KVDateCreate(nullptr, year, 1 + static_cast<int32_t>(Below(12)),
                        1 + static_cast<int32_t>(Below(28)), static_cast<int32_t>(Below(24)),
                        static_cast<int32_t>(Below(60)), static_cast<int32_t>(Below(60)));
  }

  KVTypeRef MakeArray(int32_t depth) {
    KVArrayRef array = KVArrayCreateStandard();
    for (uint32_t i = 0, count = Below(8); i < count; ++i) {
      KVTypeRef element = Make(depth + 1);
      KVArrayAppendValue(array, element);
      // Gives up the reference from Make, leaving the element to the array.
      KVRelease(element);
    }
    return array;
  }

  KVTypeRef MakeDictionary(int32_t depth) {
    KVDictionaryRef dictionary = KVDictionaryCreateStandard();
    for (uint32_t i = 0, count = Below(10); i < count; ++i) {
      // Without nonStringKeys the extra draw is skipped, so the same seed gives different trees
      // under the two settings. Keys can repeat, so the dictionary may end up with fewer than
      // count entries.
      KVTypeRef key = options_.nonStringKeys && Below(4) == 0 ? MakeNumber() : MakeString();
      KVTypeRef value = Make(depth + 1);
      KVDictionarySetValue(dictionary, key, value);
      KVRelease(key);
      KVRelease(value);
    }
    return dictionary;
  }

  std::mt19937_64 random_;
  RandomTreeOptions options_;
};

}  // namespace

// The caller owns the tree and releases it.
KVTypeRef CreateRandomTree(uint64_t seed, const RandomTreeOptions &options) {
  return TreeMaker(seed, options).MakeRoot();
}
