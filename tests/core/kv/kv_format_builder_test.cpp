/*
 * Builds trees of KV objects from a format string plus C arguments and compares the result,
 * printed as compact XML, or the error with what is expected. KVCreateFormatted makes a new result
 * that the caller has to release, while KVAppendFormatted adds to an existing container and keeps
 * what it added before an error. Tables of cases cover conversions, syntax and errors; the other
 * tests follow retain counts, merging with %##O and the containers that %@ hands back.
 */
#include "core/kv/kv_format_builder.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/kv_counted.h"

namespace {

KVTypeRef Key() {
  return KVSTR("k");
}

// The bytes stand in the order in which %U prints them, so the first four become "12345678".
const uint8_t kUUID[16] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0,
                           0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
constexpr uint32_t kCode = 0x72614E6D;  // "raNm"

// One call of KVCreateFormatted; the arguments live in the lambda.
struct CreateCase {
  const char *name;
  std::function<int32_t(KVTypeRef *)> build;
  int32_t err;
  const char *xml;  // the result on success
};

// The format doubles as the case name shown on failure. The arguments are evaluated inside the
// lambda, when the loop calls it, and __VA_OPT__ drops the comma for formats that take none. Each
// argument needs the exact type its conversion reads, hence size_t{3} and the casts on null
// pointers: variadic calls convert nothing to fit.
#define CASE(expectedErr, xml, format, ...)                                                                 \
  CreateCase {                                                                                              \
    format,                                                                                                 \
        [=](KVTypeRef *out) { return KVCreateFormatted(nullptr, out, format __VA_OPT__(, ) __VA_ARGS__); }, \
        expectedErr, xml                                                                                    \
  }

TEST(KVFormatBuilder, CreateCases) {
  // Three bytes print as the base64 text AQID.
  static const uint8_t bytes[3] = {1, 2, 3};
  // %.4a and %.6a share one conversion; the precision gives the address length and so picks dotted
  // decimal or colon-separated hex.
  static const uint8_t ipv4[4] = {10, 0, 1, 1};
  static const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  // Some rules are easy to miss. Literal text runs up to a delimiter that does not include "]", so
  // "[x]" yields the string "x]"; a ";" ends the text, as in "[a;b;]". A container left open at
  // the end of the format is closed without error, but a surplus "}" is malformed. After a
  // conversion the next key may follow directly, as in "{begin=%iend=%i}". A null %s or %O value
  // drops its pair and the build goes on, whereas a null key fails with kParamErr. Null data is
  // accepted only with length 0.
  const CreateCase cases[] = {
      CASE(kNoErr, "<array><integer>1</integer><integer>2</integer></array>", "[%i%i]", 1, 2),
      CASE(kNoErr, "<dict/>", "{%kO=%s}", Key(), static_cast<const char *>(nullptr)),
      CASE(kNoErr, "<dict><key>k</key><integer>5</integer></dict>", "{%kO=%i", Key(), 5),
      CASE(kMalformedErr, "", "{}}"),
      CASE(kMalformedErr, "", "{%i}", 1),
      CASE(kNoErr, "<dict><key>a</key><string>b</string><key>c</key><integer>3</integer></dict>",
           "{a=b;c=%i}", 3),
      CASE(kNoErr, "<array><string>x]</string></array>", "[x]"),
      CASE(kNoErr, "<array><string>a</string><string>b</string></array>", "[a;b;]"),
      CASE(kNoErr, "<string></string>", ";"),
      CASE(kNoErr, "<dict><key>begin</key><integer>1</integer><key>end</key><integer>5</integer></dict>",
           "{begin=%iend=%i}", 1, 5),
      CASE(
          kNoErr,
          "<dict><key>a</key><string>x</string><key>b</key><integer>2</integer><key>c</key><string>y</string>"
          "</dict>",
          "{%kO=%s%kO=%i%kO=%s}", KVSTR("a"), "x", KVSTR("b"), 2, KVSTR("c"), "y"),
      // Values: every conversion once.
      CASE(kNoErr, "<integer>42</integer>", "%i", 42),
      CASE(kNoErr, "<integer>-9223372036854775808</integer>", "%lli", INT64_MIN),
      CASE(kNoErr, "<integer>4294967296</integer>", "%li", int64_t{1} << 32),
      CASE(kNoErr, "<array><true/><false/></array>", "[%b%b]", 7, 0),
      CASE(kNoErr, "<string>raNm</string>", "%C", kCode),
      CASE(kNoErr, "<data>AQID</data>", "%D", bytes, size_t{3}),
      CASE(kNoErr, "<data></data>", "%d", static_cast<const void *>(nullptr), size_t{0}),
      CASE(kParamErr, "", "%D", static_cast<const void *>(nullptr), size_t{1}),
      CASE(kNoErr, "<date>2009-10-31T23:59:58Z</date>", "%T", 2009, 10, 31, 23, 59, 58),
      CASE(kNoErr, "<string>12345678-9abc-def0-0123-456789abcdef</string>", "%U", kUUID),
      CASE(kParamErr, "", "%U", static_cast<const uint8_t *>(nullptr)),
      CASE(kNoErr, "<string>10.0.1.1</string>", "%.4a", ipv4),
      CASE(kNoErr, "<string>00:1A:2B:3C:4D:5E</string>", "%.6a", mac),
      CASE(kParamErr, "", "%.4a", static_cast<const void *>(nullptr)),
      CASE(kNoErr, "<string>abc</string>", "%.*s", 3, "abcdef"),
      CASE(kNoErr, "<string>ab</string>", "%.9s", "ab"),
      CASE(kNoErr, "<string></string>", "%.s", "ab"),
      CASE(kNoErr, "<dict><key>z</key><integer>1</integer></dict>", "{%kO=%Oz=%i}", Key(),
           static_cast<KVTypeRef>(nullptr), 1),
      // Keys.
      CASE(kNoErr, "<dict><key>raNm</key><true/></dict>", "{%kC=%b}", kCode, 1),
      CASE(kNoErr, "<dict><key>12345678-9abc-def0-0123-456789abcdef</key><integer>1</integer></dict>",
           "{%kU=%i}", kUUID, 1),
      CASE(kNoErr, "<dict><key>ke</key><string>abc</string></dict>", "{%.2ks=%.*s", "key", 3, "abcdef"),
      CASE(kNoErr, "<dict><key>=</key><string></string></dict>", "{%ks=;", "="),
      CASE(kParamErr, "", "{%kO=%i}", static_cast<KVTypeRef>(nullptr), 1),
      CASE(kParamErr, "", "{%ks=%i}", static_cast<const char *>(nullptr), 1),
      CASE(kParamErr, "", "{%kU=%i}", static_cast<const uint8_t *>(nullptr), 1),
      // Format errors.
      CASE(kFormatErr, "", "{%.3kC=%i}", kCode, 1),
      CASE(kFormatErr, "", "{%.1kO=%i}", Key(), 1),
      CASE(kFormatErr, "", "{%kO%i}", Key(), 1),
      CASE(kFormatErr, "", "{%kx=1}"),
      CASE(kFormatErr, "", "{%k"),
      CASE(kFormatErr, "", "%q"),
      CASE(kFormatErr, "", "%"),
      CASE(kFormatErr, "", "%##"),
      CASE(kFormatErr, "", "%.3i", 1),
      CASE(kFormatErr, "", "[%.1b]", 1),
      CASE(kFormatErr, "", "[%.1O]", Key()),
      CASE(kFormatErr, "", "[%.1D]", bytes, size_t{3}),
      CASE(kFormatErr, "", "[%.1@]", static_cast<KVTypeRef *>(nullptr)),
      CASE(kSizeErr, "", "%.*s", -1, "abc"),
      CASE(kSizeErr, "", "%.99999999999s", "abc"),
      // Keys and values in the wrong place.
      CASE(kMalformedErr, "", "[%kO=%i]", Key(), 1),
      CASE(kMalformedErr, "", "[a=b]"),
      CASE(kMalformedErr, "", "{%kO=%kO=%i}", Key(), Key(), 1),
      CASE(kMalformedErr, "", "{a=b=c}"),
      CASE(kMalformedErr, "", "{[]}"),
      CASE(kMalformedErr, "", "]"),
      CASE(kTypeErr, "", "{%##O}", KVSTR("x")),
  };
  for (const CreateCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The value 1 is a marker, not an object: it tells an output left alone from one set to null.
    KVTypeRef object = reinterpret_cast<KVTypeRef>(1);
    ASSERT_EQ(c.build(&object), c.err);
    if (c.err != kNoErr) {
      // A failed create must leave the caller's pointer as it was.
      EXPECT_EQ(object, reinterpret_cast<KVTypeRef>(1));
      continue;
    }
    // Takes over the reference the create call returned and releases it at the end of each round.
    KVOwned owned(object);
    EXPECT_EQ(CompactXML(object), c.xml);
  }
}

TEST(KVFormatBuilder, SocketAddress) {
  sockaddr_in address = {};
  // Port and address go in as network byte order, as sockaddr_in requires; 0x0A000101 is 10.0.1.1.
  address.sin_family = AF_INET;
  address.sin_port = htons(5009);
  address.sin_addr.s_addr = htonl(0x0A000101);
  KVTypeRef object = nullptr;
  ASSERT_EQ(KVCreateFormatted(nullptr, &object, "%##a", &address), kNoErr);
  KVOwned owned(object);
  EXPECT_EQ(CompactXML(object), "<string>10.0.1.1:5009</string>");
}

TEST(KVFormatBuilder, BadArguments) {
  KVTypeRef object = nullptr;
  // The address only has to be non-null, since an allocator other than null is refused with
  // kParamErr.
  static const KVAllocator *const someAllocator = reinterpret_cast<const KVAllocator *>(8);
  EXPECT_EQ(KVCreateFormatted(someAllocator, &object, "%i", 1), kParamErr);
  EXPECT_EQ(KVCreateFormatted(nullptr, &object, nullptr), kParamErr);
  // The target of an append has to be a container; null and a string both give kTypeErr.
  EXPECT_EQ(KVAppendFormatted(nullptr, nullptr, "%i", 1), kTypeErr);
  EXPECT_EQ(KVAppendFormatted(nullptr, KVSTR("x"), "%i", 1), kTypeErr);
  EXPECT_EQ(object, nullptr);
}

// The object handed to %O is retained by its container, a key by its
// dictionary; a deep copy is a new object.
TEST(KVFormatBuilder, Ownership) {
  // Freshly created strings start with one reference, so each further count below belongs to a
  // container or to the caller.
  KVOwned key(KVStringCreateWithCString(nullptr, "key", kKVStringEncodingUTF8));
  KVOwned value(KVStringCreateWithCString(nullptr, "value", kKVStringEncodingUTF8));
  {
    KVTypeRef object = nullptr;
    ASSERT_EQ(KVCreateFormatted(nullptr, &object, "{%kO=%O}", key.get(), value.get()), kNoErr);
    KVOwned dictionary(object);
    EXPECT_EQ(RetainCountOf(dictionary.get()), 1);
    EXPECT_EQ(RetainCountOf(key.get()), 2);
    EXPECT_EQ(RetainCountOf(value.get()), 2);
    // The same pointer comes back, so %O stores the object itself and not a copy.
    EXPECT_EQ(KVDictionaryGetValue(dictionary.get(), key.get()), value.get());
  }
  // Destroying the dictionary at the end of the block dropped its references to both strings.
  EXPECT_EQ(RetainCountOf(key.get()), 1);
  EXPECT_EQ(RetainCountOf(value.get()), 1);

  KVOwned tree(ParseCompactXML("<dict><key>a</key><array><integer>1</integer></array></dict>"));
  KVTypeRef object = nullptr;
  // %#O makes the deep copy and plain %O stores the tree itself, so the copy is held by the array
  // alone while the tree has two holders, its owner and the array.
  ASSERT_EQ(KVCreateFormatted(nullptr, &object, "[%#O%O]", tree.get(), tree.get()), kNoErr);
  KVOwned array(object);
  KVTypeRef copy = KVArrayGetValueAtIndex(array.get(), 0);
  EXPECT_NE(copy, tree.get());
  EXPECT_TRUE(KVEqual(copy, tree.get()));
  EXPECT_EQ(KVArrayGetValueAtIndex(array.get(), 1), tree.get());
  EXPECT_EQ(RetainCountOf(copy), 1);
  EXPECT_EQ(RetainCountOf(tree.get()), 2);

  // A lone %O value comes back retained for the caller.
  ASSERT_EQ(KVCreateFormatted(nullptr, &object, "%O", value.get()), kNoErr);
  EXPECT_EQ(object, value.get());
  EXPECT_EQ(RetainCountOf(value.get()), 2);
  // This reference belongs to the caller and no KVOwned holds it, so it has to be released by
  // hand.
  KVRelease(object);
}

// Nothing the failed call made or took stays referenced.
TEST(KVFormatBuilder, ErrorsReleaseWhatTheCallHeld) {
  KVOwned key(KVStringCreateWithCString(nullptr, "key", kKVStringEncodingUTF8));
  KVOwned value(KVStringCreateWithCString(nullptr, "value", kKVStringEncodingUTF8));
  // Each format fails at a different depth: with an array, a dictionary and a pending key open,
  // after the result is already complete, and at a value without a key following a finished inner
  // array. The arguments are taken in order, so in the last two formats the string named value
  // serves as the key and the one named key as the value.
  const char *formats[] = {"[%O{%kO=%q", "{%kO=%O}}", "{%kO=[%O]%i}"};
  for (const char *format : formats) {
    SCOPED_TRACE(format);
    KVTypeRef object = nullptr;
    EXPECT_NE(KVCreateFormatted(nullptr, &object, format, value.get(), key.get(), value.get(), 1), kNoErr);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(RetainCountOf(key.get()), 1);
    EXPECT_EQ(RetainCountOf(value.get()), 1);
  }
  // Create mode without an out-pointer releases the result.
  auto build = [&](const char *format, ...) {
    // KVLBuildFormatted takes a va_list, so the lambda is variadic itself and has to open and
    // close the list around the call.
    va_list args;
    va_start(args, format);
    int32_t err = KVLBuildFormatted(nullptr, nullptr, nullptr, format, args);
    va_end(args);
    return err;
  };
  EXPECT_EQ(build("[%O]", value.get()), kNoErr);
  // The array had retained the value; a count back at 1 shows the array was destroyed even though
  // the call succeeded.
  EXPECT_EQ(RetainCountOf(value.get()), 1);
  // Values made after the result, outside any container, are not kept.
  KVTypeRef object = nullptr;
  ASSERT_EQ(
      KVCreateFormatted(nullptr, &object, "%O{%kO=%O}[%O]", value.get(), key.get(), value.get(), value.get()),
      kNoErr);
  // The first complete value is the result. The dictionary and the array after it are built and
  // released again, so the only extra reference is the one handed to the caller.
  EXPECT_EQ(object, value.get());
  EXPECT_EQ(RetainCountOf(value.get()), 2);
  EXPECT_EQ(RetainCountOf(key.get()), 1);
  KVRelease(object);
}

// What append mode added before the failing step stays.
TEST(KVFormatBuilder, AppendKeepsValuesBeforeAnError) {
  struct Case {
    const char *start;
    std::function<int32_t(KVTypeRef)> append;
    int32_t err;
    const char *xml;
  };
  // The format starts inside the given container, so pairs need no braces around them, and a "}"
  // or "]" that would close that container is malformed. In "a=%ib=%i%q" both pairs are already
  // stored when %q fails, so they remain.
  const Case cases[] = {
      {"<dict/>", [](KVTypeRef c) { return KVAppendFormatted(nullptr, c, "%kC={}", kCode); }, kNoErr,
       "<dict><key>raNm</key><dict/></dict>"},
      {"<dict/>", [](KVTypeRef c) { return KVAppendFormatted(nullptr, c, "a=%ib=%i%q", 1, 2); }, kFormatErr,
       "<dict><key>a</key><integer>1</integer><key>b</key><integer>2</integer></dict>"},
      {"<dict/>", [](KVTypeRef c) { return KVAppendFormatted(nullptr, c, "%kO=%i}", Key(), 1); },
       kMalformedErr, "<dict><key>k</key><integer>1</integer></dict>"},
      {"<array/>", [](KVTypeRef c) { return KVAppendFormatted(nullptr, c, "%i[%i]]", 1, 2); }, kMalformedErr,
       "<array><integer>1</integer><array><integer>2</integer></array></array>"},
      {"<array/>", [](KVTypeRef c) { return KVAppendFormatted(nullptr, c, "%i%kO=%i", 1, Key(), 2); },
       kMalformedErr, "<array><integer>1</integer></array>"},
      {"<dict><key>a</key><integer>0</integer></dict>",
       [](KVTypeRef c) { return KVAppendFormatted(nullptr, c, "%kO=%.*s", Key(), 2, "xyz"); }, kNoErr,
       "<dict><key>a</key><integer>0</integer><key>k</key><string>xy</string></dict>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.xml);
    KVOwned container(ParseCompactXML(c.start));
    EXPECT_EQ(c.append(container.get()), c.err);
    // Compared on failure too, since the caller's container is changed in place.
    EXPECT_EQ(CompactXML(container.get()), c.xml);
  }
}

// Pairs of another dictionary merged in with %##O.
TEST(KVFormatBuilder, Merge) {
  KVOwned source(
      ParseCompactXML("<dict><key>a</key><integer>1</integer><key>b</key><integer>2</integer></dict>"));
  KVOwned destination(
      ParseCompactXML("<dict><key>a</key><integer>0</integer><key>c</key><integer>3</integer></dict>"));
  // The source wins on a shared key: a goes from 0 to 1, b is added, and c, which the source
  // lacks, stays 3.
  ASSERT_EQ(KVAppendFormatted(nullptr, destination.get(), "%##O", source.get()), kNoErr);
  EXPECT_EQ(
      CompactXML(destination.get()),
      "<dict><key>a</key><integer>1</integer><key>b</key><integer>2</integer><key>c</key><integer>3</integer>"
      "</dict>");
  // %##O brings its own keys, so it can neither be the value of a pending key nor go into an
  // array.
  EXPECT_EQ(KVAppendFormatted(nullptr, destination.get(), "%kO=%##O", Key(), source.get()), kParamErr);
  KVOwned array(ParseCompactXML("<array/>"));
  EXPECT_EQ(KVAppendFormatted(nullptr, array.get(), "%##O", source.get()), kParamErr);
  // A null dictionary merges nothing and drops the pending key.
  EXPECT_EQ(KVAppendFormatted(nullptr, destination.get(), "%kO=%##Od=%i", Key(),
                              static_cast<KVTypeRef>(nullptr), 4),
            kNoErr);
  // Had the pending key survived, the literal key d after it would have been malformed, as a key
  // following a key is.
  EXPECT_FALSE(KVDictionaryContainsKey(destination.get(), Key()));
  EXPECT_EQ(KVGetTypeID(KVDictionaryGetValue(destination.get(), KVSTR("d"))), kKVNumberTypeID);
}

// %@ hands back the innermost open container.
TEST(KVFormatBuilder, ContainerReference) {
  KVTypeRef inner = nullptr;
  KVTypeRef outer = nullptr;
  KVTypeRef object = nullptr;
  // Each %@ stores the container open at that point and adds nothing to it, which is why the inner
  // array stays empty.
  ASSERT_EQ(KVCreateFormatted(nullptr, &object, "{%@%kO=[%@]}", &outer, Key(), &inner), kNoErr);
  KVOwned dictionary(object);
  EXPECT_EQ(outer, dictionary.get());
  EXPECT_EQ(inner, KVDictionaryGetValue(dictionary.get(), Key()));
  EXPECT_EQ(KVGetTypeID(inner), kKVArrayTypeID);
  EXPECT_EQ(KVArrayGetCount(inner), 0);
  // The dictionary holds the only reference, so inner and outer are borrowed and valid only while
  // the dictionary lives.
  EXPECT_EQ(RetainCountOf(inner), 1);

  KVTypeRef top = reinterpret_cast<KVTypeRef>(1);
  // With no container open, %@ stores null over the marker. A format that produces no value still
  // succeeds, with a null result.
  ASSERT_EQ(KVCreateFormatted(nullptr, &object, "%@", &top), kNoErr);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(top, nullptr);
  EXPECT_EQ(KVCreateFormatted(nullptr, &object, "[%@]", static_cast<KVTypeRef *>(nullptr)), kParamErr);
}

}  // namespace
