/*
 * Makes large or deeply nested property lists as XML text or KVB0 bytes. The key makers return
 * plain strings, which LargePlistXML and LargePlistKVB0 each turn into one dictionary with a key's
 * index as its value. Two of the KVB0 makers build real objects and hand them to WrittenKVB0,
 * while NestedDictionaryKeysKVB0 puts its bytes together directly. No state is kept between calls
 * and nothing is random, so equal arguments give equal keys.
 */
#include "tests/support/large_plist.h"

#include <algorithm>
#include <cstdio>

#include "core/base/byte_utils.h"
#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_owned.h"

namespace {

// The 6-character block numbered n, over 64 printable characters (n spread
// over all six, which FNV-1 needs to collide soon).
std::string Block(uint32_t n) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  // The multiplier is odd and the six characters take the low 36 bits of the product, so two
  // different 32-bit n never give the same block. CollidingBlocks relies on this: equal states
  // always come from different texts.
  uint64_t spread = n * 0x9E3779B97F4A7C15u;
  std::string block(6, ' ');
  for (char &c : block) {
    c = kAlphabet[spread % 64];
    spread /= 64;
  }
  return block;
}

// FNV-1 over block n from a given state (Fnv1Hash32 starts from the basis).
uint32_t Fnv1From(uint32_t state, uint32_t n) {
  // The state after one block is the start for the next, so chaining calls hashes the joined text.
  for (unsigned char byte : Block(n)) state = (state * 0x01000193u) ^ byte;
  return state;
}

// Two different blocks that take state to the same next state, found among
// the first blocks by sorting their next states (a birthday search: 2^18
// blocks give a few pairs). Returns the pair and sets *next.
std::pair<std::string, std::string> CollidingBlocks(uint32_t state, uint32_t *next) {
  // A round without a pair starts again from block 0 with twice as many blocks.
  for (uint32_t tried = 1u << 18;; tried *= 2) {
    std::vector<std::pair<uint32_t, uint32_t>> after(tried);
    // With the state first in each pair, sorting puts equal states side by side, and ties are
    // ordered by n, so the pair found is the same on each run.
    for (uint32_t n = 0; n < tried; ++n) after[n] = {Fnv1From(state, n), n};
    std::sort(after.begin(), after.end());
    for (uint32_t i = 1; i < tried; ++i) {
      if (after[i].first == after[i - 1].first) {
        *next = after[i].first;
        return {Block(after[i - 1].second), Block(after[i].second)};
      }
    }
  }
}

}  // namespace

std::vector<std::string> CountedKeys(int32_t keyCount) {
  std::vector<std::string> keys;
  // keyCount must not be negative: the cast would make it a huge size and reserve would throw.
  keys.reserve(static_cast<size_t>(keyCount));
  char text[16];
  for (int32_t i = 0; i < keyCount; ++i) {
    snprintf(text, sizeof text, "k%07d", i);
    keys.emplace_back(text);
  }
  return keys;
}

// Any choice of blocks in the earlier stages ends in one common state, so a single new pair serves
// all keys at once. Three stages turn 1 key into 2, 4 and then 8, each 18 characters long.
std::vector<std::string> SameHashKeys(int32_t stages) {
  std::vector<std::string> keys{""};
  uint32_t state = Fnv1Hash32(nullptr, 0);
  for (int32_t stage = 0; stage < stages; ++stage) {
    // state is passed by value as well as by address, so the search keeps its starting state while
    // the common next state is written back for the following stage.
    auto [first, second] = CollidingBlocks(state, &state);
    std::vector<std::string> longer;
    longer.reserve(keys.size() * 2);
    for (const std::string &key : keys) {
      longer.push_back(key + first);
      longer.push_back(key + second);
    }
    keys.swap(longer);
  }
  return keys;
}

std::string LargePlistXML(const std::vector<std::string> &keys, const char *headerKey) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<plist version=\"1.0\">\n<dict>\n";
  if (headerKey != nullptr) {
    xml += "<key>" + std::string(headerKey) +
           "</key><data>AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=</data>\n";
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    // Keys are inserted without XML escaping, so they must not hold characters such as < or &; the
    // two key makers above produce none.
    xml += "<key>" + keys[i] + "</key><integer>" + std::to_string(i) + "</integer>\n";
  }
  xml += "</dict>\n</plist>\n";
  return xml;
}

namespace {

std::vector<uint8_t> WrittenKVB0(KVTypeRef object) {
  KVDataRef data = nullptr;
  // A failed write is reported as an empty vector.
  if (KVBinaryWrite(nullptr, object, &data) != 0) return {};
  const uint8_t *bytes = KVDataGetBytePtr(data);
  // The bytes belong to data, so they are copied out before it is released.
  std::vector<uint8_t> written(bytes, bytes + KVDataGetLength(data));
  KVRelease(data);
  return written;
}

}  // namespace

std::vector<uint8_t> LargePlistKVB0(const std::vector<std::string> &keys) {
  KVOwned dictionary(KVDictionaryCreateMutable(nullptr, static_cast<int32_t>(keys.size()),
                                               &kKVTypeDictionaryKeyCallBacks,
                                               &kKVTypeDictionaryValueCallBacks));
  for (size_t i = 0; i < keys.size(); ++i) {
    KVOwned key(KVStringCreateWithCString(nullptr, keys[i].c_str(), kKVStringEncodingUTF8));
    int64_t number = static_cast<int64_t>(i);
    KVOwned value(KVNumberCreate(nullptr, kKVNumberSInt64Type, &number));
    // key and value drop their references at the end of each pass, so the entry depends on the
    // dictionary holding its own through the type callbacks.
    KVDictionarySetValue(dictionary.get(), key.get(), value.get());
  }
  return WrittenKVB0(dictionary.get());
}

// Builds from the inside out: key starts as the array, and each pass wraps it in a dictionary that
// becomes the key of the next pass. With levels 0 the array alone is written.
std::vector<uint8_t> NestedKeysKVB0(int32_t levels, int32_t elements) {
  constexpr int32_t kPairsPerLevel = 32;
  KVOwned key(KVArrayCreateMutable(nullptr, 0, &kKVTypeArrayCallBacks));
  for (int32_t i = 0; i < elements; ++i) {
    int64_t number = i % 100;
    KVOwned element(KVNumberCreate(nullptr, kKVNumberSInt64Type, &number));
    KVArrayAppendValue(key.get(), element.get());
  }
  for (int32_t level = 0; level < levels; ++level) {
    KVOwned dictionary(KVDictionaryCreateStandard());
    KVDictionarySetValue(dictionary.get(), key.get(), kKVBooleanTrue);
    // Counts from 1 because the nested key is already the first pair; f1 to f31 make up the 32.
    for (int32_t pair = 1; pair < kPairsPerLevel; ++pair) {
      KVOwned filler(KVStringCreateWithCString(nullptr, ("f" + std::to_string(pair)).c_str(),
                                               kKVStringEncodingUTF8));
      KVDictionarySetValue(dictionary.get(), filler.get(), kKVBooleanTrue);
    }
    // Ownership of the new dictionary moves to key, whose reset drops the reference to the
    // previous level, by now held by the dictionary around it.
    key.reset(dictionary.release());
  }
  return WrittenKVB0(key.get());
}

namespace {

// Written byte by byte: built as objects, the tree would cost what reading
// it costs.
void AppendNestedDictionary(std::vector<uint8_t> *bytes, int32_t pairs, int32_t level, int32_t variant) {
  constexpr uint8_t kDictionary = 0xD0;
  constexpr uint8_t kString = 0x70;
  constexpr uint8_t kOneByteInteger = 0x10;
  constexpr uint8_t kTrue = 0x09;
  constexpr uint8_t kEnd = 0x00;
  bytes->push_back(kDictionary);
  // The variant makes sibling keys distinct. With 3 pairs, the children of a variant 0 dictionary
  // get variants 0, 1 and 2; the children of a variant 2 dictionary get 0, 1 and 4. Only the last
  // child depends on the parent's variant, so siblings agree up to their last pair.
  for (int32_t pair = 0; pair < pairs; ++pair) {
    bool last = pair == pairs - 1;
    if (level == 1) {
      std::string key = "k" + std::to_string(pair);
      bytes->push_back(kString);
      bytes->insert(bytes->end(), key.begin(), key.end());
      bytes->push_back(0);
      bytes->push_back(kOneByteInteger);
      // The variant has to fit one byte to stay distinct. Its largest value is (levels - 1) *
      // (pairs - 1), for example 4 with 3 pairs and 3 levels.
      bytes->push_back(static_cast<uint8_t>(last ? variant : 0));
    } else {
      AppendNestedDictionary(bytes, pairs, level - 1, last ? pairs - 1 + variant : pair);
      bytes->push_back(kTrue);
    }
  }
  bytes->push_back(kEnd);
}

}  // namespace

std::vector<uint8_t> NestedDictionaryKeysKVB0(int32_t pairs, int32_t levels) {
  std::vector<uint8_t> bytes{'K', 'V', 'B', '0'};
  // levels must be at least 1, as the recursion stops only at level 1.
  AppendNestedDictionary(&bytes, pairs, levels, 0);
  bytes.insert(bytes.end(), {'E', 'N', 'D', '!'});
  return bytes;
}
