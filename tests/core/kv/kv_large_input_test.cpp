// Reading large generated property lists: the work of the dictionaries they
// fill (nodes and index slots looked at) stays within a fixed amount per
// byte read, so a file under the size limit cannot hold the program for
// long. Work is counted, not timed, so the check does not depend on the
// machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_internal.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"
#include "tests/support/large_plist.h"

namespace {

// Dictionary steps per byte read, far above what an index costs and far below
// a walk of long chains.
constexpr double kMostStepsPerByte = 1.0;

struct Input {
  const char *what;
  std::vector<std::string> (*keys)();
};

std::vector<std::string> ManyKeys() {
  return CountedKeys(60000);
}
// All with one 32-bit FNV-1 hash, and so in one bucket.
std::vector<std::string> SameHash() {
  return SameHashKeys(12);
}

using ReadFunction = int32_t (*)(const std::vector<uint8_t> &bytes, KVTypeRef *outObject);

int32_t ReadKVB0(const std::vector<uint8_t> &bytes, KVTypeRef *outObject) {
  return KVBinaryRead(nullptr, bytes.data(), bytes.size(), outObject);
}

struct Reader {
  const char *what;
  std::vector<uint8_t> (*write)(const std::vector<std::string> &keys);
  ReadFunction read;
};

const Reader kReaders[] = {
    {"XML",
     [](const std::vector<std::string> &keys) {
       std::string xml = LargePlistXML(keys);
       return std::vector<uint8_t>(xml.begin(), xml.end());
     },
     [](const std::vector<uint8_t> &bytes, KVTypeRef *outObject) {
       return KVLXMLReadBytes(nullptr, bytes.data(), bytes.size(), outObject);
     }},
    {"KVB0", LargePlistKVB0, ReadKVB0},
};

const Input kInputs[] = {{"many keys", ManyKeys}, {"keys of one hash", SameHash}};

// Dictionaries whose keys are dictionaries, a few levels deep: alike in
// count (one chain) and in all but one value deep inside.
struct NestedShape {
  int32_t pairs;
  int32_t levels;
};
const NestedShape kNestedShapes[] = {{8, 4}, {8, 5}, {31, 3}};

// The dictionary steps per byte of reading bytes into *object.
void ReadCountingSteps(ReadFunction read, const std::vector<uint8_t> &bytes, KVOwned *object,
                       double *stepsPerByte) {
  ASSERT_FALSE(bytes.empty());
  uint64_t before = KVLDictionaryStepsTaken();
  ASSERT_EQ(read(bytes, object->out()), kNoErr);
  *stepsPerByte = static_cast<double>(KVLDictionaryStepsTaken() - before) / static_cast<double>(bytes.size());
}

TEST(KVLargeInput, ReadersDoBoundedWorkPerByte) {
  for (const NestedShape &shape : kNestedShapes) {
    SCOPED_TRACE("KVB0, dictionary keys, " + std::to_string(shape.pairs) + " pairs x " +
                 std::to_string(shape.levels) + " levels");
    KVOwned object;
    double stepsPerByte = 0;
    ReadCountingSteps(ReadKVB0, NestedDictionaryKeysKVB0(shape.pairs, shape.levels), &object, &stepsPerByte);
    EXPECT_LE(stepsPerByte, kMostStepsPerByte);
    EXPECT_EQ(KVDictionaryGetCount(object.get()), shape.pairs);
  }
  for (const Input &input : kInputs) {
    std::vector<std::string> keys = input.keys();
    for (const Reader &reader : kReaders) {
      SCOPED_TRACE(std::string(reader.what) + ", " + input.what);
      KVOwned object;
      double stepsPerByte = 0;
      ReadCountingSteps(reader.read, reader.write(keys), &object, &stepsPerByte);
      EXPECT_LE(stepsPerByte, kMostStepsPerByte);
      ASSERT_EQ(KVDictionaryGetCount(object.get()), static_cast<int32_t>(keys.size()));
      // Every key is there, each found with bounded work too.
      uint64_t before = KVLDictionaryStepsTaken();
      for (const std::string &key : keys) {
        KVOwned probe(KVStringCreateWithCString(nullptr, key.c_str(), kKVStringEncodingUTF8));
        ASSERT_TRUE(KVDictionaryContainsKey(object.get(), probe.get())) << key;
      }
      EXPECT_LE(static_cast<double>(KVLDictionaryStepsTaken() - before) / static_cast<double>(keys.size()),
                4.0);
    }
  }
}

// Keys that are dictionaries, each holding the one of the level below as a
// key: every byte is hashed for the index once, not once for each level
// around it.
TEST(KVLargeInput, NestedContainerKeysAreHashedOnce) {
  std::vector<uint8_t> bytes = NestedKeysKVB0(40, 20000);
  ASSERT_FALSE(bytes.empty());
  uint64_t before = KVLDictionaryStepsTaken();
  KVOwned object;
  ASSERT_EQ(KVBinaryRead(nullptr, bytes.data(), bytes.size(), object.out()), kNoErr);
  EXPECT_LE(static_cast<double>(KVLDictionaryStepsTaken() - before) / static_cast<double>(bytes.size()),
            kMostStepsPerByte);
  EXPECT_EQ(KVDictionaryGetCount(object.get()), 32);
}

}  // namespace
