// Reading property lists shaped to cost the most memory per byte read (many
// empty arrays, empty or small dictionaries, chains of dictionaries as deep
// as the readers take): the tree read keeps at most a fixed number of bytes
// per byte of input, so that a value or a file under its size limit cannot
// exhaust the memory. Allocated bytes are counted, not timed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_internal.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"
#include "tests/support/costly_plist.h"
#include "tests/support/heap_in_use.h"

namespace {

// The bounds each reader meets: an empty dictionary is 2 bytes of KVB0
// (28 bytes kept per byte read) and 7 of XML (8), an empty array 2 (28) and
// 8 (7); chains of one-pair
// dictionaries and dictionaries as they get their buckets cost the most
// (48 per byte of KVB0, 7.6 of XML).
constexpr double kMostKVB0BytesPerByte = 50;
constexpr double kMostXMLBytesPerByte = 10;

constexpr size_t kInputBytes = 1 << 20;
constexpr int32_t kChainLevels = 250;

struct Shape {
  const char *what;
  bool xml;
  std::vector<uint8_t> (*bytes)();
};

std::vector<uint8_t> Bytes(const std::string &text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

const Shape kShapes[] = {
    {"KVB0 empty dictionaries", false, [] { return EmptyDictionariesKVB0(kInputBytes); }},
    {"KVB0 dictionaries as they get buckets", false,
     [] { return SmallDictionariesKVB0(kKVLBucketedFrom, kInputBytes); }},
    {"KVB0 chains", false, [] { return DictionaryChainsKVB0(kChainLevels, kInputBytes); }},
    {"KVB0 empty arrays", false, [] { return EmptyArraysKVB0(kInputBytes); }},
    {"XML empty dictionaries", true, [] { return Bytes(EmptyDictionariesXML(kInputBytes)); }},
    {"XML dictionaries as they get buckets", true,
     [] { return Bytes(SmallDictionariesXML(kKVLBucketedFrom, kInputBytes)); }},
    {"XML chains", true, [] { return Bytes(DictionaryChainsXML(kChainLevels, kInputBytes)); }},
    {"XML empty arrays", true, [] { return Bytes(EmptyArraysXML(kInputBytes)); }},
};

TEST(KVReaderMemory, KeepsBoundedBytesPerByteRead) {
  for (const Shape &shape : kShapes) {
    SCOPED_TRACE(shape.what);
    std::vector<uint8_t> input = shape.bytes();
    KVOwned object;
    size_t before = HeapBytesInUse();
    int32_t err = shape.xml ? KVLXMLReadBytes(nullptr, input.data(), input.size(), object.out())
                            : KVBinaryRead(nullptr, input.data(), input.size(), object.out());
    ASSERT_EQ(err, kNoErr);
    double perByte = static_cast<double>(HeapBytesInUse() - before) / static_cast<double>(input.size());
    EXPECT_LE(perByte, shape.xml ? kMostXMLBytesPerByte : kMostKVB0BytesPerByte);
    EXPECT_GT(KVArrayGetCount(object.get()), 0);
  }
}

}  // namespace
