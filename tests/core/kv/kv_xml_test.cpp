/*
 * Checks the property list XML writer and reader against exact text, expected objects and error
 * codes, and against each other. Small helpers build object trees and hand over ownership as they
 * nest, so a whole table of cases can be written as one expression. Writer tests compare bytes and
 * then read the text back; reader tests feed hand-written documents and compare the objects, or
 * expect an error and an untouched result. The last tests look at nesting depth, reference counts
 * of shared keys and numbers, and random trees that must survive a round trip.
 */
#include "core/kv/kv_xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "tests/support/kv_counted.h"
#include "tests/support/kv_random_tree.h"

namespace {

// Compared byte for byte in the written documents. Body cuts it off by its length, so a change to
// the writer's declaration or DOCTYPE has to be made here too.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist SYSTEM \"http://www.corva.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
const std::string kTail = "</plist>\n";

// Returns an empty string if the writer gives no data, after recording the failure. The bytes are
// copied into the string before the data object is released, because the byte pointer belongs to
// that object.
std::string Write(KVTypeRef object) {
  KVDataRef data = nullptr;
  EXPECT_EQ(KVLXMLWriteData(nullptr, object, &data), kNoErr);
  if (data == nullptr) return {};
  std::string text(reinterpret_cast<const char *>(KVDataGetBytePtr(data)),
                   static_cast<size_t>(KVDataGetLength(data)));
  KVRelease(data);
  return text;
}

// The written document without its head and tail.
std::string Body(KVTypeRef object) {
  std::string text = Write(object);
  EXPECT_EQ(text.substr(0, kHead.size()), kHead);
  EXPECT_EQ(text.substr(text.size() - kTail.size()), kTail);
  return text.substr(kHead.size(), text.size() - kHead.size() - kTail.size());
}

// Passes the reader's code through without checking it, so tests of failures can use it too. On
// success the caller owns the object.
int32_t Read(const std::string &text, KVTypeRef *object) {
  return KVLXMLReadBytes(nullptr, text.data(), text.size(), object);
}

// Wraps a single element in a plist root and expects success. On failure it prints the body and
// returns null, since the reader leaves its result alone; otherwise the caller must release the
// object.
KVTypeRef ReadPlist(const std::string &body) {
  KVTypeRef object = nullptr;
  EXPECT_EQ(Read("<plist version=\"1.0\">" + body + "</plist>", &object), kNoErr) << body;
  return object;
}

KVTypeRef Number(int64_t value) {
  KVNumberRef number = nullptr;
  KVLNumberCreate(nullptr, value, &number);
  return number;
}

// The length goes in explicitly and the bytes are not checked here. The refusal cases pass broken
// UTF-8 and need a real string object back, because their loop takes a null object for the
// number-key case.
KVTypeRef String(const std::string &text) {
  return KVStringCreateWithBytes(nullptr, text.data(), static_cast<int32_t>(text.size()),
                                 kKVStringEncodingUTF8, false);
}

// Byte i is i * 7 cut to eight bits, so the base64 text can be worked out by hand: byte 36 is 252,
// byte 37 wraps to 3, and byte 54 is 378 - 256 = 122, the lone last byte of Data(55).
KVTypeRef Data(size_t length) {
  std::string bytes;
  for (size_t i = 0; i < length; ++i) bytes += static_cast<char>(i * 7);
  return KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(length));
}

// Takes over the caller's reference to each value: the dictionary holds its own, and the one
// passed in is released here. That lets calls nest without temporaries, but a value used elsewhere
// must be retained first. The boolean constants go through the same release without a retain.
KVTypeRef Dictionary(std::initializer_list<std::pair<const char *, KVTypeRef>> pairs) {
  KVDictionaryRef dictionary = KVDictionaryCreateStandard();
  for (const auto &[key, value] : pairs) {
    KVTypeRef keyString = String(key);
    KVDictionarySetValue(dictionary, keyString, value);
    KVRelease(keyString);
    KVRelease(value);
  }
  return dictionary;
}

// Takes over the elements' references just as Dictionary does for its values.
KVTypeRef Array(std::initializer_list<KVTypeRef> elements) {
  KVArrayRef array = KVArrayCreateStandard();
  for (KVTypeRef element : elements) {
    KVArrayAppendValue(array, element);
    KVRelease(element);
  }
  return array;
}

// Fixes the whole layout in one document. The keys come out in byte order although they are given
// in another, a blank line separates the pairs, and each container adds one tab. Base64 lines
// stand at the same depth as their data tag, not one deeper. In text the characters <, > and & are
// escaped, while quotes stay as they are.
TEST(KVXMLWrite, GoldenDocument) {
  KVOwned tree(Dictionary({
      {"name", String("A<B&C>\"q'")},
      {"count", Number(-42)},
      {"on", kKVBooleanTrue},
      {"off", kKVBooleanFalse},
      {"when", KVDateCreate(nullptr, 2009, 10, 31, 23, 59, 58)},
      {"blob", KVDataCreate(nullptr, "abc", 3)},
      {"list", Array({Number(1), String("two"), Array({})})},
      {"empty", Dictionary({})},
      {"inner", Dictionary({{"k", String("v")}})},
  }));
  EXPECT_EQ(Write(tree.get()), kHead +
                                   "<dict>\n"
                                   "\t<key>blob</key>\n"
                                   "\t<data>\n"
                                   "\tYWJj\n"
                                   "\t</data>\n"
                                   "\n"
                                   "\t<key>count</key>\n"
                                   "\t<integer>-42</integer>\n"
                                   "\n"
                                   "\t<key>empty</key>\n"
                                   "\t<dict/>\n"
                                   "\n"
                                   "\t<key>inner</key>\n"
                                   "\t<dict>\n"
                                   "\t\t<key>k</key>\n"
                                   "\t\t<string>v</string>\n"
                                   "\t</dict>\n"
                                   "\n"
                                   "\t<key>list</key>\n"
                                   "\t<array>\n"
                                   "\t\t<integer>1</integer>\n"
                                   "\t\t<string>two</string>\n"
                                   "\t\t<array/>\n"
                                   "\t</array>\n"
                                   "\n"
                                   "\t<key>name</key>\n"
                                   "\t<string>A&lt;B&amp;C&gt;\"q'</string>\n"
                                   "\n"
                                   "\t<key>off</key>\n"
                                   "\t<false/>\n"
                                   "\n"
                                   "\t<key>on</key>\n"
                                   "\t<true/>\n"
                                   "\n"
                                   "\t<key>when</key>\n"
                                   "\t<date>2009-10-31T23:59:58Z</date>\n"
                                   "</dict>\n" +
                                   kTail);
  // Exact text alone would not show that the reader agrees with it, so the same document is also
  // read back and compared.
  KVOwned read;
  ASSERT_EQ(Read(Write(tree.get()), read.out()), kNoErr);
  EXPECT_TRUE(KVEqual(read.get(), tree.get()));
}

// Each object must give exactly the listed text and must also come back equal through the reader,
// so a change to the format has to suit both sides.
TEST(KVXMLWrite, Elements) {
  // Base64 of the first 54 bytes that Data makes: 54 / 3 * 4 = 72 characters, one full line.
  const std::string line72 = "AAcOFRwjKjE4P0ZNVFtiaXB3foWMk5qhqK+2vcTL0tng5+71/AMKERgfJi00O0JJUFdeZWxz";
  struct Case {
    const char *name;
    KVTypeRef object;
    std::string body;
  };
  // Keys sort as unsigned bytes: B (0x42) before a (0x61), and 0xC3 after z (0x7A), where a signed
  // comparison would put it first. A prefix comes before the longer key. A carriage return has to
  // go out as &#13;, because an XML parser turns a plain CR LF into one LF and the text would not
  // read back the same. Byte 55 of a data object starts a second line: 122 alone encodes to eg==.
  // Empty data still writes a line, indented when it lies inside a container.
  const Case cases[] = {
      {"empty dictionary", Dictionary({}), "<dict/>\n"},
      {"keys by bytes", Dictionary({{"b", Number(1)}, {"a", String("x")}, {"B", kKVBooleanTrue}}),
       "<dict>\n\t<key>B</key>\n\t<true/>\n\n\t<key>a</key>\n\t<string>x</string>\n\n\t<key>b</key>\n"
       "\t<integer>1</integer>\n</dict>\n"},
      {"keys by unsigned bytes", Dictionary({{"\xC3\xA9", Number(1)}, {"z", Number(2)}, {"", Number(3)}}),
       "<dict>\n\t<key></key>\n\t<integer>3</integer>\n\n\t<key>z</key>\n\t<integer>2</integer>\n\n"
       "\t<key>\xC3\xA9</key>\n\t<integer>1</integer>\n</dict>\n"},
      {"prefix first", Dictionary({{"ab", Number(1)}, {"a", Number(2)}}),
       "<dict>\n\t<key>a</key>\n\t<integer>2</integer>\n\n\t<key>ab</key>\n\t<integer>1</integer>\n</"
       "dict>\n"},
      {"empty array", Array({}), "<array/>\n"},
      {"empty string", String(""), "<string></string>\n"},
      {"escapes", String("a<b&c>d \"'\t\n"), "<string>a&lt;b&amp;c&gt;d \"'\t\n</string>\n"},
      {"carriage return", String("a\r\nb"), "<string>a&#13;\nb</string>\n"},
      {"escaped key", Dictionary({{"<&>", kKVBooleanFalse}}),
       "<dict>\n\t<key>&lt;&amp;&gt;</key>\n\t<false/>\n</dict>\n"},
      {"smallest integer", Number(INT64_MIN), "<integer>-9223372036854775808</integer>\n"},
      {"largest integer", Number(INT64_MAX), "<integer>9223372036854775807</integer>\n"},
      {"early date", KVDateCreate(nullptr, 7, 1, 2, 3, 4, 5), "<date>0007-01-02T03:04:05Z</date>\n"},
      {"empty data", Data(0), "<data>\n\n</data>\n"},
      {"one byte", Data(1), "<data>\nAA==\n</data>\n"},
      {"two bytes", Data(2), "<data>\nAAc=\n</data>\n"},
      {"54 bytes, one full line", Data(54), "<data>\n" + line72 + "\n</data>\n"},
      {"55 bytes, a second line", Data(55), "<data>\n" + line72 + "\neg==\n</data>\n"},
      {"57 bytes", Data(57), "<data>\n" + line72 + "\neoGI\n</data>\n"},
      {"data inside", Array({Data(55), Data(0)}),
       "<array>\n\t<data>\n\t" + line72 + "\n\teg==\n\t</data>\n\t<data>\n\t\n\t</data>\n</array>\n"},
  };
  // The table holds bare references; from here each one belongs to a KVOwned, which releases it at
  // the end of its turn.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    KVOwned object(c.object);
    EXPECT_EQ(Body(object.get()), c.body);
    KVOwned read;
    ASSERT_EQ(Read(Write(object.get()), read.out()), kNoErr);
    EXPECT_TRUE(KVEqual(read.get(), object.get()));
  }
}

// The writer has to refuse what the reader could not give back, at whatever depth it is found, and
// must leave the caller without a half-made document.
TEST(KVXMLWrite, RefusesWhatXMLCannotCarry) {
  // The test keeps its own reference. The cases below retain the object again, because the loop,
  // or Array and then the loop, gives up the reference put in the table.
  KVOwned counted(CreateCounted(3));
  struct Case {
    const char *name;
    KVTypeRef object;
    int32_t err;
  };
  // The bad sequences cover separate rules of UTF-8 and XML: C0 AF is a two-byte form of a slash,
  // ED A0 80 encodes the surrogate U+D800, F4 90 80 80 is U+110000, and U+FFFE and U+FFFF are well
  // encoded but not XML characters. Each date has one field just outside its range, such as month
  // 13 or second 60, and KVDateCreate has to accept it for the writer to see it.
  const Case cases[] = {
      {"control character", String("a\x01z"), kNotWritableErr},
      {"escape character", String("\x1B[0m"), kNotWritableErr},
      {"byte that is not UTF-8", String("caf\xE9"), kNotWritableErr},
      {"cut sequence", String("a\xC3"), kNotWritableErr},
      {"overlong form", String("\xC0\xAF"), kNotWritableErr},
      {"encoded surrogate", String("\xED\xA0\x80"), kNotWritableErr},
      {"past U+10FFFF", String("\xF4\x90\x80\x80"), kNotWritableErr},
      {"U+FFFE", String("\xEF\xBF\xBE"), kNotWritableErr},
      {"U+FFFF", String("\xEF\xBF\xBF"), kNotWritableErr},
      {"key with a control character", Dictionary({{"a\x7", kKVBooleanTrue}}), kNotWritableErr},
      {"deep inside", Array({Array({Dictionary({{"k", String("\x02")}})})}), kNotWritableErr},
      {"number key", nullptr, kBadReferenceErr},
      {"class without a form", KVRetain(counted.get()), kNotWritableErr},
      {"inside an array", Array({KVRetain(counted.get())}), kNotWritableErr},
      // Dates whose text the reader would refuse.
      {"month 13", KVDateCreate(nullptr, 3284, 13, 29, 0, 0, 0), kNotWritableErr},
      {"month 0", KVDateCreate(nullptr, 2009, 0, 1, 0, 0, 0), kNotWritableErr},
      {"day 0", KVDateCreate(nullptr, 2009, 1, 0, 0, 0, 0), kNotWritableErr},
      {"day 32", KVDateCreate(nullptr, 2009, 1, 32, 0, 0, 0), kNotWritableErr},
      {"hour 24", KVDateCreate(nullptr, 2009, 1, 1, 24, 0, 0), kNotWritableErr},
      {"minute 60", KVDateCreate(nullptr, 2009, 1, 1, 0, 60, 0), kNotWritableErr},
      {"second 60", KVDateCreate(nullptr, 2009, 1, 1, 0, 0, 60), kNotWritableErr},
      {"negative second", KVDateCreate(nullptr, 2009, 1, 1, 0, 0, -1), kNotWritableErr},
      {"bad date deep inside", Dictionary({{"d", Array({KVDateCreate(nullptr, 2009, 12, 31, 23, 59, 63)})}}),
       kNotWritableErr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    KVOwned object(c.object);
    // Null in the table stands for a dictionary with a number as its key. It is built here because
    // Dictionary makes string keys only. The writer reports kBadReferenceErr for it, not
    // kNotWritableErr.
    if (object.get() == nullptr) {
      object.reset(KVDictionaryCreateStandard());
      KVOwned key(Number(1));
      KVDictionarySetValue(object.get(), key.get(), kKVBooleanTrue);
    }
    // Starting from null shows that a failed write hands nothing over. KVXMLWrite reports the same
    // failures by returning null, without the code.
    KVDataRef data = nullptr;
    EXPECT_EQ(KVLXMLWriteData(nullptr, object.get(), &data), c.err);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(KVXMLWrite(nullptr, object.get()), nullptr);
  }
  // What XML 1.0 can carry, even if unusual, is written.
  KVOwned unusual(String("\x7F\xC2\x85\xEF\xBF\xBD\xF4\x8F\xBF\xBF"));
  // The string holds U+007F, U+0085, U+FFFD and U+10FFFF, next to or at the limits that the
  // refused cases cross.
  KVOwned read;
  ASSERT_EQ(Read(Write(unusual.get()), read.out()), kNoErr);
  EXPECT_TRUE(KVEqual(read.get(), unusual.get()));
  // So is every date at the edges of its fields, and it reads back the same.
  KVOwned edges(Array({KVDateCreate(nullptr, 0, 1, 1, 0, 0, 0), KVDateCreate(nullptr, -1, 12, 31, 23, 59, 59),
                       KVDateCreate(nullptr, INT32_MAX, 2, 31, 12, 30, 30)}));
  // Fields are checked one by one, not against the calendar, so February 31 passes. Year -1 can
  // survive because the reader takes years of up to 32 unsigned bits and keeps them in a signed
  // field: 4294967295 comes back as -1.
  KVOwned edgesRead;
  ASSERT_EQ(Read(Write(edges.get()), edgesRead.out()), kNoErr);
  EXPECT_TRUE(KVEqual(edgesRead.get(), edges.get()));

  // The address of an int poses as an allocator. The writer must turn it down with kParamErr, as
  // it does a null place for the result.
  int other = 0;
  KVDataRef data = nullptr;
  EXPECT_EQ(KVLXMLWriteData(reinterpret_cast<KVAllocatorRef>(&other), kKVBooleanTrue, &data), kParamErr);
  EXPECT_EQ(KVLXMLWriteData(nullptr, kKVBooleanTrue, nullptr), kParamErr);
}

// Shows how lenient the reader is inside well-formed elements: what it skips, cuts short or clamps
// where it could have failed.
TEST(KVXMLRead, Conversions) {
  struct Case {
    const char *body;
    KVTypeRef expected;
  };
  // An integer is read as far as it makes sense, with its base taken from the prefix: 017 is 1 * 8
  // + 7 = 15, 12abc is 12, and abc is 0. A real is decimal only, is cut toward zero, so -3.9 gives
  // -3, and is clamped to the 64-bit limits. Text keeps its white space, and elements inside a
  // leaf are dropped with their content. Base64 skips white space, stops at padding and may lack
  // it; in Y= the single character Y, value 24, gives the byte 24 * 4 = 96. When a key repeats,
  // the last value wins.
  const Case cases[] = {
      {"<integer>42</integer>", Number(42)},
      {"<integer>-42</integer>", Number(-42)},
      {"<integer>+7</integer>", Number(7)},
      {"<integer> 42</integer>", Number(42)},
      {"<integer>0x1F</integer>", Number(31)},
      {"<integer>-0x10</integer>", Number(-16)},
      {"<integer>017</integer>", Number(15)},
      {"<integer>0b101</integer>", Number(5)},
      {"<integer>0</integer>", Number(0)},
      {"<integer>12abc</integer>", Number(12)},
      {"<integer>abc</integer>", Number(0)},
      {"<integer></integer>", Number(0)},
      {"<integer>-9223372036854775808</integer>", Number(INT64_MIN)},
      {"<integer>9223372036854775807</integer>", Number(INT64_MAX)},
      {"<real>3.9</real>", Number(3)},
      {"<real>-3.9</real>", Number(-3)},
      {"<real>1e3</real>", Number(1000)},
      {"<real>1e300</real>", Number(INT64_MAX)},
      {"<real>-1e300</real>", Number(INT64_MIN)},
      {"<real>nan</real>", Number(0)},
      {"<real>x</real>", Number(0)},
      {"<real>0x10</real>", Number(0)},
      {"<real> +2.5e1</real>", Number(25)},
      {"<real>0.00000000000000000000000000000000000000000000000000000000001</real>", Number(0)},
      {"<true/>", kKVBooleanTrue},
      {"<false></false>", kKVBooleanFalse},
      {"<true>ignored<string/></true>", kKVBooleanTrue},
      {"<string>\n  spaced \t\n</string>", String("\n  spaced \t\n")},
      {"<string>a&lt;&amp;&gt;&#13;&#x263A;&quot;</string>", String("a<&>\r\xE2\x98\xBA\"")},
      {"<string><![CDATA[<raw>&]]></string>", String("<raw>&")},
      {"<string>a<b>ignored</b>c</string>", String("ac")},
      {"<string attribute=\"x\">s</string>", String("s")},
      {"<string/>", String("")},
      {"<date>2009-10-31T23:59:58Z</date>", KVDateCreate(nullptr, 2009, 10, 31, 23, 59, 58)},
      {"<date>7-1-2T3:4:5Z trailing</date>", KVDateCreate(nullptr, 7, 1, 2, 3, 4, 5)},
      {"<date>4294967295-12-31T00:00:00Z</date>", KVDateCreate(nullptr, -1, 12, 31, 0, 0, 0)},
      {"<data>YWJj</data>", KVDataCreate(nullptr, "abc", 3)},
      {"<data>\n\tYW\n\t Jj ZA==\n</data>", KVDataCreate(nullptr, "abcd", 4)},
      {"<data>YWI=trailing</data>", KVDataCreate(nullptr, "ab", 2)},
      {"<data>YWI</data>", KVDataCreate(nullptr, "ab", 2)},
      {"<data>YQ</data>", KVDataCreate(nullptr, "a", 1)},
      {"<data>Y=</data>", KVDataCreate(nullptr, "`", 1)},
      {"<data></data>", KVDataCreate(nullptr, nullptr, 0)},
      {"<array><integer>1</integer> <true/></array>", Array({Number(1), kKVBooleanTrue})},
      {"<dict><key>k</key><integer>1</integer><key>k</key><integer>2</integer></dict>",
       Dictionary({{"k", Number(2)}})},
      {"<dict><key> k </key><dict/></dict>", Dictionary({{" k ", Dictionary({})}})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    KVOwned expected(c.expected);
    KVOwned object(ReadPlist(c.body));
    // The streamed message is evaluated only when the check fails, so Body runs just to show what
    // was read.
    EXPECT_TRUE(KVEqual(object.get(), expected.get())) << Body(object.get());
  }
}

// Covers what depends on the document as a whole: its declared encoding, its entities, the sharing
// of equal objects, and the entry point that takes a data object.
TEST(KVXMLRead, Documents) {
  // The single byte E9 is é in ISO-8859-1 and is not UTF-8 here. The string must equal one made
  // from C3 A9, so the declared encoding has to be applied before the string is made.
  KVOwned latin1;
  ASSERT_EQ(Read("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>caf\xE9</string></plist>",
                 latin1.out()),
            kNoErr);
  KVOwned cafe(String("caf\xC3\xA9"));
  EXPECT_TRUE(KVEqual(latin1.get(), cafe.get()));

  // An external entity is never fetched.
  KVOwned external;
  // The reference vanishes without an error. The brackets show that the text on both sides of it
  // is kept.
  ASSERT_EQ(Read("<!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
                 "<plist><string>[&x;]</string></plist>",
                 external.out()),
            kNoErr);
  KVOwned brackets(String("[]"));
  EXPECT_TRUE(KVEqual(external.get(), brackets.get()));

  // An entity defined in the document itself is expanded, and markup in its replacement text
  // counts as elements: the plist's one child comes out of &x;.
  KVOwned internal;
  ASSERT_EQ(Read("<!DOCTYPE plist [<!ENTITY x \"<string>from entity</string>\">]><plist>&x;</plist>",
                 internal.out()),
            kNoErr);
  KVOwned fromEntity(String("from entity"));
  EXPECT_TRUE(KVEqual(internal.get(), fromEntity.get()));

  // Equal keys and equal numbers are one object each.
  KVOwned shared(
      ReadPlist("<array><dict><key>k</key><integer>5</integer></dict><dict><key>k</key><integer>5</integer></"
                "dict></array>"));
  // Each dictionary has one pair, so one slot per dictionary is enough room for its key and its
  // value.
  KVTypeRef keys[2];
  KVTypeRef values[2];
  for (int32_t i = 0; i < 2; ++i) {
    KVDictionaryGetKeysAndValues(KVArrayGetValueAtIndex(shared.get(), i), &keys[i], &values[i]);
  }
  // Compares addresses, not contents: KVEqual would also pass for two separate but equal objects.
  EXPECT_EQ(keys[0], keys[1]);
  EXPECT_EQ(values[0], values[1]);

  // 22 is the length of the text without its terminating zero.
  KVOwned fromData(KVDataCreate(nullptr, "<plist><true/></plist>", 22));
  KVTypeRef object = KVXMLRead(nullptr, fromData.get());
  EXPECT_EQ(object, kKVBooleanTrue);
  // An object that is not data gives null, the same answer as a failed read would.
  EXPECT_EQ(KVXMLRead(nullptr, kKVBooleanTrue), nullptr);
}

// Besides the code for each mistake, the table settles which code is reported when a document has
// more than one.
TEST(KVXMLRead, Errors) {
  // Each entity from b to k is ten references to the one before, so k would expand to 10 to the
  // 10th copies of a. The parser has to give up early with an error instead of building that text.
  std::string laughs =
      "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
  for (char name = 'b'; name <= 'k'; ++name) {
    std::string previous(1, static_cast<char>(name - 1));
    laughs += std::string("<!ENTITY ") + name + " \"";
    for (int i = 0; i < 10; ++i) laughs += "&" + previous + ";";
    laughs += "\">";
  }
  laughs += "]><plist><string>&k;</string></plist>";
  struct Case {
    const char *name;
    std::string text;
    int32_t err;
  };
  // Well-formedness comes first: a stray < after the root outranks a bad date inside it. Next come
  // the root's name and its single child, and after them the first error in document order, so a
  // bad date before bad base64 gives kDateErr. Integers fail where reals clamp:
  // 9223372036854775808 is one past the signed range, and sixteen hexadecimal Fs are not read as
  // -1. In YWJj= the padding opens a new group and is refused, while in YWI= it closes one. The
  // text with a NUL passes its length, 35, because the literal would otherwise end at the zero.
  const Case cases[] = {
      {"empty text", "", kMalformedErr},
      {"not XML", "plist", kMalformedErr},
      {"not well-formed", "<plist><true/></plist", kMalformedErr},
      {"mismatched tags", "<plist><array></dict></plist>", kMalformedErr},
      {"root is dict", "<dict/>", kNameErr},
      {"root is dict with a bad date", "<dict><date>x</date></dict>", kNameErr},
      {"no child", "<plist></plist>", kMalformedErr},
      {"text but no child", "<plist>text</plist>", kMalformedErr},
      {"two children", "<plist><true/><false/></plist>", kMalformedErr},
      {"two children, the first bad", "<plist><date>x</date><false/></plist>", kMalformedErr},
      {"unknown element", "<plist><array><number>1</number></array></plist>", kMalformedErr},
      {"plist inside", "<plist><plist/></plist>", kMalformedErr},
      {"key outside a dictionary", "<plist><key>k</key></plist>", kMalformedErr},
      {"key in an array", "<plist><array><key>k</key></array></plist>", kMalformedErr},
      {"value in key position", "<plist><dict><string>k</string><true/></dict></plist>", kMalformedErr},
      {"key in value position", "<plist><dict><key>k</key><key>v</key></dict></plist>", kMalformedErr},
      {"key without value", "<plist><dict><key>a</key><true/><key>b</key></dict></plist>", kMalformedErr},
      {"long real", "<plist><real>" + std::string(63, '1') + "</real></plist>", kSizeErr},
      {"month 13", "<plist><date>2009-13-01T00:00:00Z</date></plist>", kDateErr},
      {"month 0", "<plist><date>2009-00-01T00:00:00Z</date></plist>", kDateErr},
      {"day 32", "<plist><date>2009-01-32T00:00:00Z</date></plist>", kDateErr},
      {"hour 24", "<plist><date>2009-01-01T24:00:00Z</date></plist>", kDateErr},
      {"minute 60", "<plist><date>2009-01-01T00:60:00Z</date></plist>", kDateErr},
      {"second 60", "<plist><date>2009-01-01T00:00:60Z</date></plist>", kDateErr},
      {"no Z", "<plist><date>2009-01-01T00:00:00</date></plist>", kDateErr},
      {"space separator", "<plist><date>2009-01-01 00:00:00Z</date></plist>", kDateErr},
      {"missing number", "<plist><date>2009--01T00:00:00Z</date></plist>", kDateErr},
      {"year past 32 bits", "<plist><date>4294967296-01-01T00:00:00Z</date></plist>", kDateErr},
      {"integer past 64 bits", "<plist><integer>99999999999999999999</integer></plist>", kRangeErr},
      {"integer below 64 bits", "<plist><array><integer>-9223372036854775809</integer></array></plist>",
       kRangeErr},
      {"integer past the signed range", "<plist><integer>9223372036854775808</integer></plist>", kRangeErr},
      {"integer of 64 bits all set", "<plist><integer>18446744073709551615</integer></plist>", kRangeErr},
      {"hexadecimal past the signed range", "<plist><integer>0xFFFFFFFFFFFFFFFF</integer></plist>",
       kRangeErr},
      {"leading space", "<plist><date> 2009-01-01T00:00:00Z</date></plist>", kDateErr},
      {"padding first in a group", "<plist><data>YWJj=</data></plist>", kMalformedErr},
      {"only padding", "<plist><data>==</data></plist>", kMalformedErr},
      {"first error wins", "<plist><array><date>x</date><data>=</data></array></plist>", kDateErr},
      {"bad date deep inside",
       "<plist><dict><key>a</key><array><dict><key>d</key><date>2009</date></dict></array></dict></plist>",
       kDateErr},
      {"later text not well-formed", "<plist><array><date>x</date></array></plist><", kMalformedErr},
      {"entity expansion", laughs, kMalformedErr},
      {"undefined entity", "<plist><string>&nothing;</string></plist>", kMalformedErr},
      {"NUL character", std::string("<plist><string>a\0b</string></plist>", 35), kMalformedErr},
      {"control character", "<plist><string>&#1;</string></plist>", kMalformedErr},
      {"invalid UTF-8", "<plist><string>\xFF</string></plist>", kMalformedErr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as a real object instead of null, so the check below can tell a result left untouched
    // from one that was cleared.
    KVTypeRef object = kKVBooleanTrue;
    EXPECT_EQ(Read(c.text, &object), c.err);
    EXPECT_EQ(object, kKVBooleanTrue) << "no object on failure";
  }
  int other = 0;
  KVTypeRef object = nullptr;
  EXPECT_EQ(KVLXMLReadBytes(reinterpret_cast<KVAllocatorRef>(&other), "<plist><true/></plist>", 22, &object),
            kParamErr);
  // A null pointer is a bad parameter even with length 0, whereas an empty text behind a valid
  // pointer is malformed.
  EXPECT_EQ(KVLXMLReadBytes(nullptr, nullptr, 0, &object), kParamErr);
  EXPECT_EQ(KVLXMLReadBytes(nullptr, "<plist><true/></plist>", 22, nullptr), kParamErr);
}

TEST(KVXMLRead, LimitsNestingTo256Containers) {
  // 256 is the last depth allowed and 257 the first refused; 100000 must end in the same error and
  // not exhaust the stack.
  for (int depth : {256, 257, 100000}) {
    SCOPED_TRACE(depth);
    std::string text = "<plist>";
    // Containers alternate from an outer array, so both kinds count toward the limit. With 256 the
    // innermost, i = 255, is a dictionary and needs a value for its key; with 257 it is an empty
    // array. The <true/> is no container and adds no level.
    for (int i = 0; i < depth; ++i) text += i % 2 ? "<dict><key>k</key>" : "<array>";
    // The innermost dictionary's key needs a value; the others hold the next container.
    for (int i = depth - 1; i >= 0; --i)
      text += i % 2 ? (i == depth - 1 ? "<true/></dict>" : "</dict>") : "</array>";
    text += "</plist>";
    KVOwned object;
    EXPECT_EQ(Read(text, object.out()), depth <= 256 ? kNoErr : kMalformedErr);
  }
  // Elements inside a leaf make no objects and do not count.
  std::string ignored = "<plist><string>";
  // A thousand levels would be far past the limit if they counted.
  for (int i = 0; i < 1000; ++i) ignored += "<array>";
  for (int i = 0; i < 1000; ++i) ignored += "</array>";
  ignored += "s</string></plist>";
  KVOwned object;
  EXPECT_EQ(Read(ignored, object.out()), kNoErr);
}

// Keys and numbers that repeat through a document may be one object; each
// object's count is still the number of its holders.
TEST(KVXMLRead, RepeatedKeysAndNumbersAreCountedForEachHolder) {
  constexpr int kStations = 300;  // more numbers than any table of recent ones
  std::string body = "<array>";
  // The stations repeat the port key, its number 5009 and the index key, while each index value is
  // new. The third key alternates between two names.
  for (int i = 0; i < kStations; ++i) {
    body += "<dict><key>port</key><integer>5009</integer><key>index</key><integer>" + std::to_string(i) +
            "</integer><key>" + (i % 2 ? "odd" : "even") + "</key><string>name</string></dict>";
  }
  body += "</array>";
  KVTypeRef read = ReadPlist(body);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(KVArrayGetCount(read), kStations);
  std::vector<KVTypeRef> kept;
  // Station 0 has the key even and the other three have odd, so the sample mixes repeated objects
  // with ones that occur once.
  for (int i : {0, 1, 7, kStations - 1}) {
    KVTypeRef station = KVArrayGetValueAtIndex(read, i);
    ASSERT_EQ(KVDictionaryGetCount(station), 3);
    std::vector<KVTypeRef> keys(3), values(3);
    KVDictionaryGetKeysAndValues(station, keys.data(), values.data());
    // The dictionary lends its keys and values without a new reference. They need one of their own
    // to outlive the release of the array below.
    for (KVTypeRef object : keys) kept.push_back(KVRetain(object));
    for (KVTypeRef object : values) kept.push_back(KVRetain(object));
  }
  KVRelease(read);
  // Only the references taken here are left.
  for (KVTypeRef object : kept) {
    // Works whether or not the reader shares. If the four port keys are one object, it occurs four
    // times in kept and its count must be 4; if they are separate, each occurs once with a count
    // of 1. A reference still held by the reader would make the count too high.
    EXPECT_EQ(RetainCountOf(object), std::count(kept.begin(), kept.end(), object));
  }
  // A separate loop, because releasing while checking would lower the counts of shared objects
  // that come up again later.
  for (KVTypeRef object : kept) KVRelease(object);

  // A repeated key keeps one reference to its key object.
  KVOwned repeated(ReadPlist("<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>"));
  // The second pair must replace the first without adding an entry.
  ASSERT_EQ(KVDictionaryGetCount(repeated.get()), 1);
  KVTypeRef key = nullptr;
  KVTypeRef value = nullptr;
  KVDictionaryGetKeysAndValues(repeated.get(), &key, &value);
  // One holder is left for each object, the dictionary. A count of 2 would mean the reader had not
  // given up its own reference, or the one it took for the second key.
  EXPECT_EQ(RetainCountOf(key), 1);
  EXPECT_EQ(RetainCountOf(value), 1);
  int64_t number = 0;
  KVNumberGetValue(value, kKVNumberLongLongType, &number);
  EXPECT_EQ(number, 2);
}

// The trace names the seed, which is enough to build a failing tree again.
TEST(KVXMLRead, RandomTreesRoundTrip) {
  RandomTreeOptions options;
  options.maxDepth = 5;
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    KVOwned tree(CreateRandomTree(seed, options));
    std::string written = Write(tree.get());
    KVOwned read;
    ASSERT_EQ(Read(written, read.out()), kNoErr);
    EXPECT_TRUE(KVEqual(tree.get(), read.get()));
    // Writing the tree that was read must give the same bytes, so the output can depend only on
    // content, not on how or in which order the objects were made.
    EXPECT_EQ(Write(read.get()), written);
  }
}

}  // namespace
