/*
 * Checks the conversions and length rules of DNS names in both directions: dotted text to
 * length-prefixed wire bytes and back, then comparison, compression, appending and label counting.
 * Most tests run a table of cases through one function and build their inputs with the shared name
 * helpers, so a wire string here leaves out the final zero byte. The limits tested throughout are
 * 63 bytes for a label and 255 for a name with its final zero. The tests share no state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/mdns/mdns_names.h"
#include "tests/core/mdns/mdns_test_names.h"

namespace {

std::string Label(size_t length, char c = 'x') {
  return std::string(length, c);
}

// The result counts the final zero, so an empty wire string gives 1 and not 0.
uint16_t WireNameLength(const std::string &wire) {
  MDNSName name = NameFromWire(wire);
  return MDNSNameLength(&name);
}

struct TextCase {
  std::string text;
  bool accepted;
  std::string wire;  // length-prefixed labels, final zero left out
};

TEST(MDNSNames, TextToWire) {
  // Literals are split after a hex escape when the next character is itself a hex digit: "\x01a"
  // would be read as the single byte 0x1A.
  const TextCase cases[] = {
      {"a.b", true, "\x01" "a\x01" "b"},
      {"a.b.", true, "\x01" "a\x01" "b"},
      {"", true, ""},
      {".", true, ""},
      {"a..b", false, ""},
      {".a", false, ""},
      {"a\\.b", true, "\x03" "a.b"},
      {"\\065", true, "\x01" "A"},
      {"\\256", true, "\x03" "256"},  // above 255: the digits stand for themselves
      {"a\\\\b.", true, "\x03" "a\\b"},
      {"\\032x", true, "\x02 x"},
      {"a\\", false, ""},
      {Label(63), true, "\x3f" + Label(63)},
      {Label(64), false, ""},
      {"caf\xC3\xA9.local.", true, "\x05" "caf\xC3\xA9\x05" "local"},
  };
  for (const TextCase &c : cases) {
    MDNSName name;
    // On success the returned pointer stands on the name's final zero; null means the text was
    // refused.
    uint8_t *end = MDNSNameFromText(&name, c.text.c_str());
    EXPECT_EQ(end != nullptr, c.accepted) << c.text;
    // A refused text leaves a null end pointer, so the checks below must not run for it.
    if (!c.accepted) continue;
    // The length includes the final zero and c.wire does not, hence the minus one: "a.b" has
    // length 5 and compares 4 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(name.bytes), MDNSNameLength(&name) - 1u), c.wire) << c.text;
    EXPECT_EQ(*end, 0) << c.text;
  }
}

TEST(MDNSNames, WireToTextEscapesAndRoundTrips) {
  // Wire bytes may include zero, so that case passes its length of 3 explicitly; a plain literal
  // would stop at the first zero.
  const struct {
    std::string wire;
    std::string text;
  } cases[] = {
      {"", "."},
      {"\x03" "a.b\x05local", "a\\.b.local."},
      {"\x03" "a\\b", "a\\\\b."},
      {"\x03" "a b", "a\\032b."},
      {std::string("\x02\x00\x1f", 3), "\\000\\031."},
      {"\x0aMy Printer\x04_ipp\x04_tcp\x05local", "My\\032Printer._ipp._tcp.local."},
      {"\x05" "caf\xC3\xA9", "caf\xC3\xA9."},
  };
  for (const auto &c : cases) {
    MDNSName name = NameFromWire(c.wire);
    EXPECT_EQ(NameToText(name), c.text);
    MDNSName back = NameFromText(c.text.c_str());
    // Parsing the printed text must give the same name again, which holds only if dots,
    // backslashes, spaces and control bytes were escaped.
    EXPECT_TRUE(MDNSSameName(&name, &back)) << c.text;
    EXPECT_EQ(MDNSNameLength(&back), c.wire.size() + 1) << c.text;
  }
}

TEST(MDNSNames, NoEscapeCopiesBytes) {
  MDNSName name = NameFromWire("\x03" "a.b");
  char text[kMaxNameText];
  // Without the escape character the dot inside the single three-byte label looks like a
  // separator, so this text can't be parsed back to the same name.
  MDNSNameToText(&name, text, 0);
  EXPECT_STREQ(text, "a.b.");
}

TEST(MDNSNames, LengthsAndInvalidNames) {
  std::string longest;
  while (longest.size() + 64 <= 254) longest += "\x3f" + Label(63);
  // Three labels of 1 + 63 bytes make 192. The 62 bytes left up to 254 take a length byte of 61
  // and 61 characters, and the final zero brings the name to exactly 255.
  longest += std::string(1, static_cast<char>(254 - longest.size() - 1)) + Label(254 - longest.size() - 1);
  ASSERT_EQ(longest.size(), 254u);
  EXPECT_EQ(WireNameLength((longest)), 255);
  EXPECT_EQ(WireNameLength((longest + "\x01x")), kInvalidNameLength);
  // 0x40 is 64, one more than a label may hold.
  EXPECT_EQ(WireNameLength(("\x40" + Label(64))), kInvalidNameLength);
  // 0xC0 starts a compression pointer in a DNS message; a name held in memory can't contain one,
  // so it counts as invalid.
  EXPECT_EQ(WireNameLength(("\xc0\x0c")), kInvalidNameLength);
  EXPECT_EQ(WireNameLength(("")), 1);

  char text[kMaxNameText];
  MDNSName bad = NameFromWire("\x40" + Label(64));
  // Failure returns null but still leaves an empty string in the buffer.
  EXPECT_EQ(MDNSNameToText(&bad, text, kNameEscape), nullptr);
  EXPECT_STREQ(text, "");
  // The longest text form fits its buffer.
  std::string oneByteLabels;
  while (oneByteLabels.size() + 2 <= 254) oneByteLabels += std::string("\x01\x01", 2);
  MDNSName dense = NameFromWire(oneByteLabels);
  char *end = MDNSNameToText(&dense, text, kNameEscape);
  ASSERT_NE(end, nullptr);
  // Each two-byte label holding the byte 1 prints as \001 and a dot, five characters: 127 labels
  // give 635.
  EXPECT_EQ(static_cast<size_t>(end - text), oneByteLabels.size() / 2 * 5);
  // Strictly less, because the ending zero needs a place too.
  EXPECT_LT(static_cast<size_t>(end - text), kMaxNameText);
}

TEST(MDNSNames, ComparisonFoldsASCIIOnly) {
  // Two pairs differ only in bit 0x20, the bit that separates upper from lower case ASCII: [ and
  // {, and the bytes 0x89 and 0xA9. A fold that flipped the bit without checking for a letter
  // would wrongly match them.
  const struct {
    const char *a;
    const char *b;
    bool same;
  } cases[] = {
      {"Printer.local.", "pRINTER.LOCAL.", true},
      {"printer.local.", "printer.local", true},
      {"printer.local.", "printers.local.", false},
      {"printer.local.", "printer.", false},
      {"caf\xC3\xA9.", "CAF\xC3\xA9.", true},
      {"caf\xC3\xA9.", "caf\xC3\x89.", false},  // E with acute differs from e with acute
      {"a[.", "a{.", false},                     // not letters: no folding
      {".", ".", true},
  };
  for (const auto &c : cases) {
    MDNSName a = NameFromText(c.a);
    MDNSName b = NameFromText(c.b);
    EXPECT_EQ(MDNSSameName(&a, &b), c.same) << c.a << " " << c.b;
  }
  // The shorter label is a prefix of the longer one, so the length bytes have to be compared too.
  EXPECT_FALSE(MDNSSameLabel(reinterpret_cast<const uint8_t *>("\x02" "ab"), reinterpret_cast<const uint8_t *>("\x03" "abc")));
  MDNSName bad = NameFromWire("\x40" + Label(64));
  // An invalid name equals nothing, not even itself.
  EXPECT_FALSE(MDNSSameName(&bad, &bad));
}

TEST(MDNSNames, CompressedLength) {
  MDNSName parent = NameFromText("_ipp._tcp.local.");
  // A name that ends in the whole parent has that tail replaced by a two-byte pointer: "My
  // Printer" takes 1 + 10 bytes, plus 2. Sharing just "local" with the parent saves nothing, so
  // host.local. keeps its full 12 bytes. The match ignores case.
  const struct {
    const char *name;
    uint16_t length;
  } cases[] = {
      {"My Printer._ipp._tcp.local.", 11 + 2},
      {"_ipp._tcp.local.", 2},
      {"host.local.", 12},
      {"x._IPP._TCP.LOCAL.", 2 + 2},
  };
  for (const auto &c : cases) {
    MDNSName name = NameFromText(c.name);
    EXPECT_EQ(MDNSCompressedNameLength(&name, &parent), c.length) << c.name;
  }
  MDNSName root = NameFromText(".");
  MDNSName name = NameFromText("a.b.");
  // A root parent offers nothing worth pointing at, so the full length 2 + 2 + 1 stays, as it does
  // with no parent.
  EXPECT_EQ(MDNSCompressedNameLength(&name, &root), 5);
  EXPECT_EQ(MDNSCompressedNameLength(&name, nullptr), 5);
}

TEST(MDNSNames, AppendingStaysWithinLimits) {
  MDNSName name = NameFromText("a.");
  MDNSLabel label = LabelFromText("b");
  ASSERT_NE(MDNSAppendLabel(&name, &label), nullptr);
  MDNSName tail = NameFromText("c.d.");
  uint8_t *end = MDNSAppendName(&name, &tail);
  ASSERT_NE(end, nullptr);
  // Four labels of two bytes each put the final zero at offset 8.
  EXPECT_EQ(end, name.bytes + 8);
  EXPECT_EQ(NameToText(name), "a.b.c.d.");
  // The text becomes one label, so its dot is data and comes back escaped.
  EXPECT_NE(MDNSAppendTextAsLabel(&name, "e.f"), nullptr);
  EXPECT_EQ(NameToText(name), "a.b.c.d.e\\.f.");
  EXPECT_EQ(MDNSAppendTextAsLabel(&name, ""), nullptr);

  MDNSName cut = NameFromText(".");
  // Text that is too long for a label is cut to 63 bytes, not refused.
  ASSERT_NE(MDNSAppendTextAsLabel(&cut, Label(70).c_str()), nullptr);
  EXPECT_EQ(cut.bytes[0], kMaxLabelLength);

  // Filling up to 255 bytes: the label that would pass it fails and the name stays.
  MDNSName full = NameFromText(".");
  for (int i = 0; i < 3; ++i) ASSERT_NE(MDNSAppendTextAsLabel(&full, Label(63).c_str()), nullptr);
  // Three labels of 64 bytes and one of 62 make 254, and the final zero fills the name to 255.
  ASSERT_NE(MDNSAppendTextAsLabel(&full, Label(61).c_str()), nullptr);
  EXPECT_EQ(MDNSNameLength(&full), 255);
  EXPECT_EQ(MDNSAppendTextAsLabel(&full, "x"), nullptr);
  EXPECT_EQ(AppendDNSNameString(&full, "x"), nullptr);
  EXPECT_EQ(MDNSAppendName(&full, &tail), nullptr);
  EXPECT_EQ(MDNSNameLength(&full), 255);

  MDNSName partial = NameFromText("a.");
  // The label b alone would fit, but the empty label after it fails the whole string, and nothing
  // of it may remain in the name.
  EXPECT_EQ(AppendDNSNameString(&partial, "b..c"), nullptr);
  EXPECT_EQ(NameToText(partial), "a.");
}

TEST(MDNSNames, LabelText) {
  MDNSLabel label;
  MDNSLabelFromText(&label, "My.Printer");
  char text[kMaxLabelText];
  char *end = MDNSLabelToText(&label, text, kNameEscape);
  EXPECT_STREQ(text, "My\\.Printer");
  // The end pointer stands on the ending zero: ten characters and one backslash.
  EXPECT_EQ(end, text + 11);
  label.bytes[0] = 64;
  EXPECT_EQ(MDNSLabelToText(&label, text, kNameEscape), nullptr);
}

TEST(MDNSNames, CountAndSkipLabels) {
  MDNSName name = NameFromText("a.bc.d.");
  EXPECT_EQ(MDNSCountLabels(&name), 3);
  EXPECT_EQ(NameToText(*MDNSSkipLabels(&name, 1)), "bc.d.");
  // Skipping more labels than there are stops at the root.
  EXPECT_EQ(NameToText(*MDNSSkipLabels(&name, 5)), ".");
  MDNSName root = NameFromText(".");
  EXPECT_EQ(MDNSCountLabels(&root), 0);
}

}  // namespace
