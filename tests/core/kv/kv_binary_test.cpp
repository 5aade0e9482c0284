/*
 * Checks KVBinaryWrite and KVBinaryRead against hand-written bytes and against each other. A
 * document is the magic KVB0, one encoded object and the marker END!; Document adds that frame, so
 * the tables mostly list just the object's bytes. Small builders make the objects, and the
 * container builders consume the references passed to them, which lets a whole tree be written as
 * one expression and released through its root. The tables cover exact output, forms that are only
 * read, broken input and objects that cannot be written; the closing tests look at reference
 * counts and random round trips.
 */
#include "core/kv/kv_binary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "tests/support/kv_counted.h"
#include "tests/support/kv_random_tree.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The object's bytes are framed unchecked, so broken encodings can be passed as well.
Bytes Document(const Bytes &object) {
  Bytes document = {'K', 'V', 'B', '0'};
  document.insert(document.end(), object.begin(), object.end());
  document.insert(document.end(), {'E', 'N', 'D', '!'});
  return document;
}

// A failed write is reported here and gives an empty vector. The bytes belong to the data object,
// so they are copied before it is released.
Bytes Write(KVTypeRef object) {
  KVDataRef data = nullptr;
  EXPECT_EQ(KVBinaryWrite(nullptr, object, &data), kNoErr);
  if (data == nullptr) return {};
  const uint8_t *bytes = KVDataGetBytePtr(data);
  Bytes out(bytes, bytes + KVDataGetLength(data));
  KVRelease(data);
  return out;
}

int32_t Read(const Bytes &bytes, KVTypeRef *object) {
  return KVBinaryRead(nullptr, bytes.data(), bytes.size(), object);
}

KVTypeRef Number(int64_t value) {
  KVNumberRef number = nullptr;
  KVLNumberCreate(nullptr, value, &number);
  return number;
}

// Byte i holds i + 1 cut to 8 bits, the same pattern as Counting, so DataOf(n) should be written
// with Counting(n) as its payload. At 300 bytes the pattern wraps: the last byte is 300 - 256 =
// 44.
KVTypeRef DataOf(size_t length) {
  Bytes bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  return KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(length));
}

Bytes Counting(size_t length) {
  Bytes bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  return bytes;
}

// The head is taken by value, so a shared prefix such as kv below is not changed by the call.
Bytes Concat(Bytes head, const Bytes &tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Consumes one reference to each key and value: the dictionary takes its own when a pair is set,
// and the caller's are released at once. That is why freshly created objects can be passed without
// being stored anywhere.
KVTypeRef Dictionary(std::initializer_list<std::pair<KVTypeRef, KVTypeRef>> pairs) {
  KVDictionaryRef dictionary = KVDictionaryCreateStandard();
  for (const auto &[key, value] : pairs) {
    KVDictionarySetValue(dictionary, key, value);
    KVRelease(key);
    KVRelease(value);
  }
  return dictionary;
}

// Consumes the elements' references as Dictionary does. A caller that still needs an element
// afterwards passes KVRetain of it.
KVTypeRef Array(std::initializer_list<KVTypeRef> elements) {
  KVArrayRef array = KVArrayCreateStandard();
  for (KVTypeRef element : elements) {
    KVArrayAppendValue(array, element);
    KVRelease(element);
  }
  return array;
}

KVTypeRef String(const char *text) {
  return KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8);
}

TEST(KVBinary, WritesGoldenBytes) {
  // A value to write and the bytes expected between the magic and the end marker.
  struct Case {
    const char *name;
    KVTypeRef object;
    Bytes encoded;
  };
  // An integer marker 0x1n is followed by 2^n big-endian bytes. Values from 0 up take the shortest
  // width that holds them, so 255 needs one byte and 256 two; negative ones take all 8, since
  // shorter widths are read as unsigned. Data up to 14 bytes keeps its length in the marker, while
  // 0x4F is followed by the length as an integer: 300 is 0x012C, hence 0x11, 0x01, 0x2C. Arrays
  // and dictionaries end with a 0x00 byte.
  const Case cases[] = {
      {"0", Number(0), {0x10, 0x00}},
      {"255", Number(255), {0x10, 0xFF}},
      {"256", Number(256), {0x11, 0x01, 0x00}},
      {"65535", Number(65535), {0x11, 0xFF, 0xFF}},
      {"65536", Number(65536), {0x12, 0x00, 0x01, 0x00, 0x00}},
      {"4294967295", Number(4294967295), {0x12, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"4294967296", Number(4294967296), {0x13, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {"-1", Number(-1), {0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"-256", Number(-256), {0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
      {"true", kKVBooleanTrue, {0x09}},
      {"false", kKVBooleanFalse, {0x08}},
      {"empty data", DataOf(0), {0x40}},
      {"14-byte data", DataOf(14), Concat({0x4E}, Counting(14))},
      {"15-byte data", DataOf(15), Concat({0x4F, 0x10, 0x0F}, Counting(15))},
      {"300-byte data", DataOf(300), Concat({0x4F, 0x11, 0x01, 0x2C}, Counting(300))},
      {"empty string", String(""), {0x70, 0x00}},
      {"string", String("h\xC3\xA9"), {0x70, 'h', 0xC3, 0xA9, 0x00}},
      {"static string", KVSTR("ab"), {0x70, 'a', 'b', 0x00}},
      {"date", KVDateCreate(nullptr, 2009, 10, 31, 23, 59, 58), {0x30, 0x1F, 0x66, 0xBF, 0x7E, 0xFA}},
      // Fields are cut to their widths: year 14 bits, second 6 bits.
      {"date out of range",
       KVDateCreate(nullptr, 16384 + 2009, 10, 31, 23, 59, 64 + 58),
       {0x30, 0x1F, 0x66, 0xBF, 0x7E, 0xFA}},
      {"empty array", Array({}), {0xA0, 0x00}},
      {"array", Array({Number(1), String("x")}), {0xA0, 0x10, 0x01, 0x70, 'x', 0x00, 0x00}},
      {"empty dictionary", Dictionary({}), {0xD0, 0x00}},
      // "b" hashes to bucket 67 and "a" to 68 of 101: bucket order, not insertion order.
      {"dictionary",
       Dictionary({{String("a"), Number(1)}, {String("b"), Number(2)}}),
       {0xD0, 0x70, 'b', 0x00, 0x10, 0x02, 0x70, 'a', 0x00, 0x10, 0x01, 0x00}},
      {"number key", Dictionary({{Number(7), kKVBooleanTrue}}), {0xD0, 0x10, 0x07, 0x09, 0x00}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Releases the case's object at the end of each pass; the booleans and the KVSTR string go
    // through the same release as created objects.
    KVOwned object(c.object);
    EXPECT_EQ(Write(object.get()), Document(c.encoded));
  }
  // 4 bytes of magic, 1 marker and 4 of end marker make 9.
  EXPECT_EQ(Write(kKVBooleanTrue).size(), 9u);
}

TEST(KVBinary, ReadsWhatTheWriterDoesNotWrite) {
  // Bytes the reader must accept and the object they must equal. Nothing is written back here,
  // since the writer would choose another encoding for many of these.
  struct Case {
    const char *name;
    Bytes encoded;
    KVTypeRef expected;
  };
  // The low four bits of the date, string, array and dictionary markers do not matter to the
  // reader, so 0x7F reads like 0x70. Text that is not valid UTF-8 is taken as one character per
  // byte throughout: 0x80 becomes the euro sign, whose UTF-8 form is E2 82 AC. A 16-byte integer
  // drops its first 8 bytes, leaving 0x8000000000000001, which is INT64_MIN + 1.
  const Case cases[] = {
      {"4-byte integer is unsigned", {0x12, 0xFF, 0xFF, 0xFF, 0xFF}, Number(4294967295)},
      {"2-byte integer is unsigned", {0x11, 0xFF, 0xFE}, Number(0xFFFE)},
      {"8-byte integer is signed", {0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, Number(-2)},
      {"16-byte integer keeps its last 8 bytes",
       Concat({0x14, 1, 2, 3, 4, 5, 6, 7, 8}, {0x80, 0, 0, 0, 0, 0, 0, 1}), Number(INT64_MIN + 1)},
      {"short integer widths", {0x10, 0x05}, Number(5)},
      {"last date marker",
       {0x3F, 0x1F, 0x66, 0xBF, 0x7E, 0xFA},
       KVDateCreate(nullptr, 2009, 10, 31, 23, 59, 58)},
      {"last string marker", {0x7F, 'o', 'k', 0x00}, String("ok")},
      {"last array marker", {0xAF, 0x09, 0x00}, Array({kKVBooleanTrue})},
      {"last dictionary marker",
       {0xDF, 0x70, 'k', 0x00, 0x08, 0x00},
       Dictionary({{String("k"), kKVBooleanFalse}})},
      {"long form of short data", {0x4F, 0x10, 0x02, 0xAA, 0xBB}, KVDataCreate(nullptr, "\xAA\xBB", 2)},
      {"data length of 4 bytes",
       {0x4F, 0x12, 0x00, 0x00, 0x00, 0x01, 0xCC},
       KVDataCreate(nullptr, "\xCC", 1)},
      {"repeated key keeps the last value",
       {0xD0, 0x70, 'k', 0x00, 0x10, 0x01, 0x70, 'k', 0x00, 0x10, 0x02, 0x00},
       Dictionary({{String("k"), Number(2)}})},
      {"text that is not UTF-8 is Windows Latin-1",
       {0x70, 'c', 'a', 'f', 0xE9, 0x80, 0x00},
       String("caf\xC3\xA9\xE2\x82\xAC")},
      {"an encoded surrogate is not UTF-8",
       {0x70, 0xED, 0xA0, 0x80, 0x00},
       String("\xC3\xAD\xC2\xA0\xE2\x82\xAC")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    KVOwned expected(c.expected);
    KVOwned object;
    ASSERT_EQ(Read(Document(c.encoded), object.out()), kNoErr);
    EXPECT_TRUE(KVEqual(object.get(), expected.get()));
  }

  // Bytes after "END!" are ignored.
  KVOwned object;
  Bytes trailing = Concat(Document({0x09}), {0x01, 0x02});
  ASSERT_EQ(Read(trailing, object.out()), kNoErr);
  // Compared by pointer: reading a boolean gives the shared constant, not a new object.
  EXPECT_EQ(object.get(), kKVBooleanTrue);
}

TEST(KVBinary, RefusesBrokenDocuments) {
  struct Case {
    const char *name;
    Bytes document;
    int32_t err;
  };
  // The magic alone, for documents that must stop early. With Document, the letters of END! could
  // pass for the missing payload: 0x11, 0x01 would take the E as its second byte.
  const Bytes kv = {'K', 'V', 'B', '0'};
  // The code tells what ran out: kSizeErr for the payload of a number or date, kUnderrunErr for
  // data bytes or a missing object, kNotFoundErr for a string's NUL. A data length of 2^32 must
  // give kRangeErr; cut to 32 bits it would pass as 0. In the last case the error has to come out
  // unchanged through an array, a dictionary and another array.
  const Case cases[] = {
      {"empty", {}, kSizeErr},
      {"magic only", kv, kSizeErr},
      {"wrong magic", {'K', 'V', 'B', '1', 0x09, 'E', 'N', 'D', '!'}, kBadMagicErr},
      {"end marker cut short", Concat(kv, {0x09, 'E', 'N', 'D'}), kSizeErr},
      {"nothing after the object", Concat(kv, {0x09}), kSizeErr},
      {"wrong end marker", Concat(kv, {0x09, 'D', 'O', 'N', 'E'}), kBadMagicErr},
      {"null object", Document({0x00}), kMalformedErr},
      {"unknown marker 0x01", Document({0x01}), kUnsupportedErr},
      {"unknown marker 0x20", Document({0x20}), kUnsupportedErr},
      {"unknown marker 0x50", Document({0x50}), kUnsupportedErr},
      {"unknown marker 0x80", Document({0x80}), kUnsupportedErr},
      {"unknown marker 0xB0", Document({0xB0}), kUnsupportedErr},
      {"unknown marker 0xF0", Document({0xF0}), kUnsupportedErr},
      {"unknown marker inside an array", Document({0xA0, 0x10, 0x01, 0x60, 0x00}), kUnsupportedErr},
      {"integer payload cut", Concat(kv, {0x11, 0x01}), kSizeErr},
      {"8-byte integer payload cut", Concat(kv, {0x13, 1, 2, 3, 4, 5, 6, 7}), kSizeErr},
      {"32768-byte integer payload cut", Document({0x1F, 0x00}), kSizeErr},
      {"date payload cut", Concat(kv, {0x30, 1, 2, 3, 4}), kSizeErr},
      {"data cut", Concat(kv, {0x43, 1, 2}), kUnderrunErr},
      {"long data cut", Document({0x4F, 0x10, 0x20, 1, 2, 3}), kUnderrunErr},
      {"data length past 31 bits", Document({0x4F, 0x12, 0x80, 0x00, 0x00, 0x00}), kRangeErr},
      {"data length with upper word", Document({0x4F, 0x13, 0, 0, 0, 1, 0, 0, 0, 0}), kRangeErr},
      {"negative data length", Document({0x4F, 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
       kRangeErr},
      {"data length that is no integer", Document({0x4F, 0x70, 0x00}), kMalformedErr},
      {"data length missing", Concat(kv, {0x4F}), kUnderrunErr},
      {"data length payload cut", Concat(kv, {0x4F, 0x11, 0x01}), kSizeErr},
      {"string without NUL", Concat(kv, {0x70, 'a', 'b', 'E', 'N', 'D', '!'}), kNotFoundErr},
      {"array without end", Concat(kv, {0xA0, 0x09}), kUnderrunErr},
      {"dictionary without end", Concat(kv, {0xD0}), kUnderrunErr},
      {"key without value", Document({0xD0, 0x70, 'k', 0x00, 0x00}), kUnderrunErr},
      {"error deep inside", Concat(kv, {0xA0, 0xD0, 0x70, 'k', 0x00, 0xA0, 0x11, 0x00}), kSizeErr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as a known object rather than null, so the check below notices even a reader that
    // stores null when it fails.
    KVTypeRef object = kKVBooleanTrue;
    EXPECT_EQ(Read(c.document, &object), c.err);
    EXPECT_EQ(object, kKVBooleanTrue) << "no object on failure";
  }
}

TEST(KVBinary, LimitsNestingTo256Containers) {
  // Both sides of the limit, plus a depth at which a reader that recursed without limit could
  // exhaust the stack.
  for (int depth : {1, 256, 257, 100000}) {
    SCOPED_TRACE(depth);
    int32_t expected = depth <= 256 ? kNoErr : kMalformedErr;
    // One opening marker and one closing byte per level: depth 2 is A0 A0 00 00.
    Bytes arrays(static_cast<size_t>(depth), 0xA0);
    arrays.insert(arrays.end(), static_cast<size_t>(depth), 0x00);
    KVOwned object;
    EXPECT_EQ(Read(Document(arrays), object.out()), expected);

    // Dictionaries as values: {"k": {"k": ... {}}}.
    Bytes dictionaries;
    // Each outer dictionary holds the next one under the key "k". The loop starts at 1 because the
    // innermost dictionary is added empty after it, so depth 2 is D0 70 'k' 00 D0 00 00, and the
    // total number of dictionaries is exactly depth.
    for (int i = 1; i < depth; ++i) dictionaries.insert(dictionaries.end(), {0xD0, 0x70, 'k', 0x00});
    dictionaries.push_back(0xD0);
    dictionaries.insert(dictionaries.end(), static_cast<size_t>(depth), 0x00);
    KVOwned nested;
    EXPECT_EQ(Read(Document(dictionaries), nested.out()), expected);
  }
}

TEST(KVBinary, RefusesWhatItCannotWrite) {
  KVOwned counted(CreateCounted(1));
  // Array consumes the references it is given, so the extra retain keeps the one that counted will
  // release.
  KVOwned inside(Array({Number(1), KVRetain(counted.get())}));
  // Its address serves as a pointer that is neither an object nor an allocator.
  int object = 0;
  struct Case {
    const char *name;
    KVTypeRef object;
    int32_t err;
  };
  const Case cases[] = {
      {"class without a form", counted.get(), kUnsupportedErr},
      {"such an object inside an array", inside.get(), kUnsupportedErr},
      {"no object", nullptr, kBadReferenceErr},
      {"not an object", &object, kBadReferenceErr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    KVDataRef data = nullptr;
    EXPECT_EQ(KVBinaryWrite(nullptr, c.object, &data), c.err);
    // A failed write must leave the out pointer null, also when part of the tree, here the number
    // 1, could be written.
    EXPECT_EQ(data, nullptr);
  }
  KVDataRef data = nullptr;
  // A bad allocator or a missing place for the result is kParamErr, unlike a bad object, which is
  // kBadReferenceErr.
  EXPECT_EQ(KVBinaryWrite(reinterpret_cast<KVAllocatorRef>(&object), kKVBooleanTrue, &data), kParamErr);
  EXPECT_EQ(KVBinaryWrite(nullptr, kKVBooleanTrue, nullptr), kParamErr);
  KVTypeRef read = nullptr;
  EXPECT_EQ(KVBinaryRead(reinterpret_cast<KVAllocatorRef>(&object), "KVB0\x09END!", 9, &read), kParamErr);
  EXPECT_EQ(KVBinaryRead(nullptr, nullptr, 9, &read), kParamErr);
  EXPECT_EQ(KVBinaryRead(nullptr, "KVB0\x09END!", 9, nullptr), kParamErr);
}

// Keys and numbers that repeat through a document may be one object; each
// object's count is still the number of its holders.
TEST(KVBinary, RepeatedKeysAndNumbersAreCountedForEachHolder) {
  constexpr int kStations = 300;  // more numbers than any table of recent ones
  KVArrayRef stations = KVArrayCreateStandard();
  for (int i = 0; i < kStations; ++i) {
    // Each station shares the keys "port" and "index" and the value 5009 with the others, has an
    // index of its own, and alternates between "even" and "odd". The reader thus meets both
    // repeating and ever-new objects.
    KVOwned station(Dictionary({{String("port"), Number(5009)}, {String("index"), Number(i)},
                                {String(i % 2 ? "odd" : "even"), String("name")}}));
    KVArrayAppendValue(stations, station.get());
  }
  // Takes over the array's creation reference, so stations is not released separately.
  KVOwned tree(stations);
  KVTypeRef read = nullptr;
  ASSERT_EQ(Read(Write(tree.get()), &read), kNoErr);
  EXPECT_TRUE(KVEqual(read, tree.get()));
  std::vector<KVTypeRef> kept;
  // The first two stations, a nearby one and the last. Three of them have the key "odd", so
  // objects may repeat both between neighbours and across the whole document.
  for (int i : {0, 1, 7, kStations - 1}) {
    KVTypeRef station = KVArrayGetValueAtIndex(read, i);
    std::vector<KVTypeRef> keys(3), values(3);
    KVDictionaryGetKeysAndValues(station, keys.data(), values.data());
    // Retained once per appearance, so an object shared by several stations is in the list several
    // times. Without this the objects would go away with the tree below.
    for (KVTypeRef object : keys) kept.push_back(KVRetain(object));
    for (KVTypeRef object : values) kept.push_back(KVRetain(object));
  }
  KVRelease(read);
  // Only the references taken here are left.
  for (KVTypeRef object : kept) {
    // If the four stations share one object for 5009, it is in the list four times and must have a
    // count of 4. A higher count means the reader kept a reference of its own.
    EXPECT_EQ(RetainCountOf(object), std::count(kept.begin(), kept.end(), object));
  }
  // A separate loop, because releasing during the check would change the counts still to be
  // compared.
  for (KVTypeRef object : kept) KVRelease(object);

  // A repeated key keeps one reference to its key object.
  KVTypeRef repeated = nullptr;
  ASSERT_EQ(Read(Document({0xD0, 0x70, 'a', 0, 0x10, 1, 0x70, 'a', 0, 0x10, 2, 0x00}), &repeated), kNoErr);
  KVOwned dictionary(repeated);
  // Must stop the test if it fails: the call below fills one key and one value per pair, and there
  // is room for just one of each.
  ASSERT_EQ(KVDictionaryGetCount(repeated), 1);
  KVTypeRef key = nullptr;
  KVTypeRef value = nullptr;
  KVDictionaryGetKeysAndValues(repeated, &key, &value);
  // The key was read twice but the dictionary has one entry, so the second read must not leave an
  // extra reference. The value 1 it replaced is gone, and the remaining value is held once.
  EXPECT_EQ(RetainCountOf(key), 1);
  EXPECT_EQ(RetainCountOf(value), 1);
  int64_t number = 0;
  KVNumberGetValue(value, kKVNumberLongLongType, &number);
  EXPECT_EQ(number, 2);
}

TEST(KVBinary, RandomTreesRoundTrip) {
  RandomTreeOptions options;
  // Lets keys other than strings occur, so keys of further types go through both directions.
  options.nonStringKeys = true;
  options.maxDepth = 5;
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    // Names the seed in a failure, which is enough to build the same tree again.
    SCOPED_TRACE(seed);
    KVOwned tree(CreateRandomTree(seed, options));
    Bytes written = Write(tree.get());
    KVOwned read;
    ASSERT_EQ(Read(written, read.out()), kNoErr);
    EXPECT_TRUE(KVEqual(tree.get(), read.get()));
    // Dictionaries read back enumerate in the same order: the same bytes.
    EXPECT_EQ(Write(read.get()), written);
  }
}

}  // namespace
