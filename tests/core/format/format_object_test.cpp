/*
 * Pins the exact text that the %@ conversion produces for KV objects, from scalars to nested
 * containers. Tests build objects through the fixture, which keeps a reference to them until the
 * test ends, and render them with F. Whole strings are compared, so indentation, quotes and final
 * newlines are part of the expectation. The last test takes the same conversions through
 * KVStringCreateWithFormat, where refused arguments give null.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/format/format.h"
#include "core/kv/kv.h"
#include "tests/support/kv_counted.h"

namespace {

// A negative count is an error code and comes back as "<failed N>", so a failing comparison shows
// the code. On success the text is copied by its count and then freed.
std::string F(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *text = nullptr;
  int32_t count = FormatAllocV(&text, format, args);
  va_end(args);
  if (count < 0) return "<failed " + std::to_string(count) + ">";
  std::string result(text, static_cast<size_t>(count));
  free(text);
  return result;
}

std::string Spaces(size_t count) {
  return std::string(count, ' ');
}

// Releases every object made through it when the test ends.
class FormatObject : public ::testing::Test {
 protected:
  ~FormatObject() override {
    for (KVTypeRef object : owned_) KVRelease(object);
  }

  // Takes over the reference that a create call returned and passes the object through, so calls
  // can be nested inside an expectation. An object passed without a reference to give away would
  // be released once too often.
  template <class T>
  T Own(T object) {
    owned_.push_back(object);
    return object;
  }
  KVNumberRef Number(int64_t value) { return Own(KVNumberCreate(nullptr, kKVNumberSInt64Type, &value)); }
  KVStringRef String(const char *text) {
    return Own(KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8));
  }
  KVDataRef Data(const std::string &bytes) {
    return Own(KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(bytes.size())));
  }
  KVArrayRef Array(std::initializer_list<KVTypeRef> values) {
    KVArrayRef array = Own(KVArrayCreateStandard());
    for (KVTypeRef value : values) KVArrayAppendValue(array, value);
    return array;
  }
  // A null key gives an empty dictionary. With one entry at most, the expected text never depends
  // on the order of entries.
  KVDictionaryRef Dictionary(KVTypeRef key, KVTypeRef value) {
    KVDictionaryRef dictionary = Own(KVDictionaryCreateStandard());
    if (key != nullptr) KVDictionarySetValue(dictionary, key, value);
    return dictionary;
  }

 private:
  std::vector<KVTypeRef> owned_;
};

TEST_F(FormatObject, Scalars) {
  KVDateRef date = Own(KVDateCreate(nullptr, 2024, 1, 2, 3, 4, 5));
  // An object of a class the formatter has no text for; it is expected to print the class number
  // instead. It is not handed to Own, so the test releases it itself.
  CountedObject *counted = CreateCounted(1);
  EXPECT_EQ(F("%@", kKVBooleanTrue), "true");
  EXPECT_EQ(F("%@", kKVBooleanFalse), "false");
  // Width pads on the left, so the 4 letters get 2 spaces. The bar makes padding at the end
  // visible in the "%-5@|" case as well.
  EXPECT_EQ(F("%6@|", kKVBooleanTrue), "  true|");
  EXPECT_EQ(F("%@", Number(-5)), "-5");
  EXPECT_EQ(F("%@", Number(INT64_MAX)), "9223372036854775807");
  EXPECT_EQ(F("%'@", Number(7)), "'7'");
  EXPECT_EQ(F("%@", String("abc")), "abc");
  EXPECT_EQ(F("%@", KVSTR("static")), "static");
  EXPECT_EQ(F("%-5@|", String("abc")), "abc  |");
  // One quote flag puts the text in single quotes, two put it in double quotes.
  EXPECT_EQ(F("%''@", String("abc")), "\"abc\"");
  // Precision counts bytes and never splits a character: the accented letter takes 2 bytes, so 3
  // bytes hold the whole text, while a limit of 2 drops that letter and leaves "a".
  EXPECT_EQ(F("%.3@", String("a\xC3\xA9")), "a\xC3\xA9");
  EXPECT_EQ(F("%.2@", String("a\xC3\xA9")), "a");
  EXPECT_EQ(F("%@", date), "2024-01-02 03:04:05");
  EXPECT_EQ(F("%@", static_cast<KVTypeRef>(nullptr)), "<<NULL>>");
  EXPECT_EQ(F("%@", counted), "<<UNKNOWN KV OBJECT TYPE: " + std::to_string(CountedClassID()) + ">>");
  KVRelease(counted);
}

TEST_F(FormatObject, Data) {
  std::string line = "41424344 45464748 494a4b4c 4d4e4f50 |ABCDEFGHIJKLMNOP|";
  // The hex column is always 35 wide, from 32 digits and 3 gaps between groups of 4 bytes. Three
  // bytes use 6 digits, which leaves 29 spaces.
  EXPECT_EQ(F("%@", Data("ABC")), "414243" + Spaces(29) + " |ABC| (3 bytes)\n");
  // Data longer than 16 bytes moves to lines of its own with hexadecimal offsets, and the size
  // appears only on the first. The 17th byte is alone at +0010, so 35 - 2 = 33 spaces follow it.
  EXPECT_EQ(F("%@", Data("ABCDEFGHIJKLMNOPQ")),
            "\n    +0000: " + line + " (17 bytes)\n    +0010: 51" + Spaces(33) + " |Q|\n");
  // The number before @ is an indent level of 4 spaces here, not a width as it is for strings.
  EXPECT_EQ(F("%1@", Data("")), "    " + Spaces(35) + " || (0 bytes)\n");
}

TEST_F(FormatObject, Arrays) {
  EXPECT_EQ(F("%@", Array({})), "[]\n");
  // Strings are put in quotes inside a container, though "%@" alone prints them bare.
  EXPECT_EQ(F("%@", Array({Number(1), String("a"), kKVBooleanTrue})), "[\n    1\n    \"a\"\n    true\n]\n");
  EXPECT_EQ(F("%1@", Array({Number(1)})), "    [\n        1\n    ]\n");
  EXPECT_EQ(F("%@", Array({Array({Number(2)}), Array({})})), "[\n    [\n        2\n    ]\n    []\n]\n");
  // Data sits two levels deep, at 8 spaces, while other elements sit at 4. Its own newline ends
  // the line, so no blank line follows.
  EXPECT_EQ(F("%@", Array({Data("AB")})), "[\n" + Spaces(8) + "4142" + Spaces(31) + " |AB| (2 bytes)\n]\n");
}

TEST_F(FormatObject, Dictionaries) {
  KVStringRef key = String("k");
  EXPECT_EQ(F("%@", Dictionary(nullptr, nullptr)), "{}\n");
  EXPECT_EQ(F("%@", Dictionary(key, Number(5))), "{\n    k=5\n}\n");
  EXPECT_EQ(F("%@", Dictionary(key, String("v"))), "{\n    k=\"v\"\n}\n");
  EXPECT_EQ(F("%@", Dictionary(Number(5), String("x"))), "{\n    5=\"x\"\n}\n");
  // A container with content starts on the line after its key, at the same indent. Empty ones, as
  // in the next two checks, stay on the key's line.
  EXPECT_EQ(F("%@", Dictionary(key, Array({Number(1), Number(2)}))),
            "{\n    k=\n    [\n        1\n        2\n    ]\n}\n");
  EXPECT_EQ(F("%@", Dictionary(key, Array({}))), "{\n    k=[]\n}\n");
  EXPECT_EQ(F("%@", Dictionary(key, Dictionary(nullptr, nullptr))), "{\n    k={}\n}\n");
  EXPECT_EQ(F("%@", Dictionary(key, Dictionary(String("in"), kKVBooleanFalse))),
            "{\n    k=\n    {\n        in=false\n    }\n}\n");
  EXPECT_EQ(F("%@", Dictionary(key, Data("ABC"))),
            "{\n    k=\n" + Spaces(8) + "414243" + Spaces(29) + " |ABC| (3 bytes)\n}\n");
  EXPECT_EQ(F("%1@", Dictionary(key, Number(5))), "    {\n        k=5\n    }\n");
}

TEST_F(FormatObject, DescriptionsAsBuilderFormats) {
  KVStringRef key = String("k");
  KVDateRef date = Own(KVDateCreate(nullptr, 2024, 1, 2, 3, 4, 5));
  // One # replaces the key by a builder conversion and prints the value: %ks for a string key, %i
  // for an integer key. Two do the reverse, keeping the key and replacing the value, with %D for
  // data and %T for a date.
  EXPECT_EQ(F("%#@", Dictionary(key, String("v"))), "{\n    %ks=\"v\"\n}\n");
  EXPECT_EQ(F("%#@", Dictionary(Number(1), kKVBooleanTrue)), "{\n    %i=true\n}\n");
  EXPECT_EQ(F("%##@", Dictionary(key, String("v"))), "{\n    k=%s\n}\n");
  EXPECT_EQ(F("%##@", Dictionary(key, Data("AB"))), "{\n    k=%D\n}\n");
  EXPECT_EQ(F("%##@", Dictionary(key, date)), "{\n    k=%T\n}\n");
  EXPECT_EQ(F("%##@", Dictionary(key, Array({Number(1), kKVBooleanTrue}))),
            "{\n    k=\n    [\n        %i\n        %b\n    ]\n}\n");
}

TEST_F(FormatObject, StringCreateWithFormat) {
  KVStringRef made = Own(KVStringCreateWithFormat(nullptr, nullptr, KVSTR("%d-%s-%@"), 5, "x", Number(9)));
  EXPECT_STREQ(KVStringGetCStringPtr(made, kKVStringEncodingUTF8), "5-x-9");
  KVStringRef dictionary =
      Own(KVStringCreateWithFormat(nullptr, nullptr, KVSTR("%@"), Dictionary(String("k"), Number(5))));
  EXPECT_STREQ(KVStringGetCStringPtr(dictionary, kKVStringEncodingUTF8), "{\n    k=5\n}\n");
  // The conversion puts a zero byte after the "a", and the resulting string ends there, so its
  // length is 1 and not 3.
  KVStringRef cut = Own(KVStringCreateWithFormat(nullptr, nullptr, KVSTR("a%cb"), 0));
  EXPECT_EQ(KVStringGetLength(cut), 1);

  // Serves only as a non-null address: an allocator other than null is refused here.
  int allocator = 0;
  EXPECT_EQ(KVStringCreateWithFormat(reinterpret_cast<KVAllocatorRef>(&allocator), nullptr, KVSTR("a")), nullptr);
  // The options must be null as well; even an empty dictionary is refused.
  EXPECT_EQ(KVStringCreateWithFormat(nullptr, Dictionary(nullptr, nullptr), KVSTR("a")), nullptr);
  EXPECT_EQ(KVStringCreateWithFormat(nullptr, nullptr, nullptr), nullptr);
  // The format's type is checked, so a number passed as a string gives null. The last check covers
  // a format that itself fails, with the length modifiers l and h combined.
  EXPECT_EQ(KVStringCreateWithFormat(nullptr, nullptr, reinterpret_cast<KVStringRef>(Number(1))), nullptr);
  EXPECT_EQ(KVStringCreateWithFormat(nullptr, nullptr, KVSTR("%lhd"), 1), nullptr);
}

}  // namespace
