/*
 * Exercises the construction and splitting of service names and the making, cutting and
 * renumbering of host and instance labels. Most tests walk a table of inputs: text becomes a
 * wire-form name or label through the LabelFromText and NameFromText helpers, the function under
 * test runs, and the result is turned back into text for comparison. Failure messages carry the
 * input, so a failing row can be found. No state is shared between tests, and rows don't depend on
 * each other.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/mdns/mdns_host_labels.h"
#include "core/mdns/mdns_service_names.h"
#include "tests/core/mdns/mdns_test_names.h"

namespace {

struct ServiceCase {
  const char *instance;  // null for none
  const char *type;
  const char *domain;
  const char *expected;  // null when refused
};

TEST(MDNSServiceNames, ConstructAcceptsAndRefuses) {
  // Expected names are in escaped text form: the space in "My Printer" is byte 32 and appears as
  // the decimal escape \032. Domain labels that make a row fail do so in either letter case, as
  // local.arpa. and LOCAL.ARPA. show, while an accepted _TCP keeps its case in the output. A type
  // of one subtype label plus application and transport gains a _sub label, except for the two
  // _services rows, which pass through unchanged.
  const ServiceCase cases[] = {
      {"My Printer", "_ftp._tcp.", "local.", "My\\032Printer._ftp._tcp.local."},
      {"My Printer", "_ftp._tcp.foo.", "local.", nullptr},
      {"My Printer", "ftp._tcp.", "local.", nullptr},
      {"My Printer", "_ftp._ip.", "local.", nullptr},
      {"My Printer", "_ftp._tcp.", "local.arpa.", nullptr},
      {"My Printer", "_ftp._tcp.", "LOCAL.ARPA.", nullptr},
      {"My Printer", "_ftp._tcp.", ".", nullptr},
      {"My Printer", "_ftp._TCP.", "example.com.", "My\\032Printer._ftp._TCP.example.com."},
      {"x", "_ftp._udp.", "local.", "x._ftp._udp.local."},
      {"x", "_.tcp.", "local.", nullptr},          // transport without underscore
      {"x", "_._tcp.", "local.", nullptr},         // application label too short
      {"x", "_ft p._tcp.", "local.", nullptr},     // space in the application label
      {"x", "_ftp_2-b._tcp.", "local.", "x._ftp_2-b._tcp.local."},
      {"x", "_ftp.", "local.", nullptr},
      {"x", "_abcdefghijklmn._tcp.", "example.com.", "x._abcdefghijklmn._tcp.example.com."},  // 15 bytes
      {"x", "_abcdefghijklmno._tcp.", "example.com.", nullptr},                              // 16 bytes
      {"x", "_abcdefghijklmnopqrs._tcp.", "local.", "x._abcdefghijklmnopqrs._tcp.local."},  // 20 bytes
      {"x", "_abcdefghijklmnopqrs._tcp.", "example.com.", nullptr},
      {nullptr, "_ipp._tcp.", "local.", "_ipp._tcp.local."},
      {"", "_ipp._tcp.", "local.", "_ipp._tcp.local."},
      {nullptr, "_color._ipp._tcp.", "local.", "_color._sub._ipp._tcp.local."},
      {nullptr, "_services._dns-sd._udp.", "local.", "_services._dns-sd._udp.local."},
      {nullptr, "_services._mdns._udp.", "local.", "_services._mdns._udp.local."},
      {nullptr, "a.b._ipp._tcp.", "local.", nullptr},
      {nullptr, "_ipp.", "local.", nullptr},
  };
  for (const ServiceCase &c : cases) {
    MDNSLabel instance;
    // For a null instance the label stays unset, which is harmless because a null pointer is
    // passed below in its place. An empty text does pass a label, of length 0, and must give the
    // same name as null.
    if (c.instance != nullptr) instance = LabelFromText(c.instance);
    MDNSName type = NameFromText(c.type);
    MDNSName domain = NameFromText(c.domain);
    MDNSName fqdn;
    uint8_t *end = ConstructServiceName(&fqdn, c.instance != nullptr ? &instance : nullptr, &type, &domain);
    std::string where = std::string(c.instance ? c.instance : "(none)") + " | " + c.type + " | " + c.domain;
    if (c.expected == nullptr) {
      EXPECT_EQ(end, nullptr) << where;
      continue;
    }
    ASSERT_NE(end, nullptr) << where;
    EXPECT_EQ(NameToText(fqdn), c.expected) << where;
    // The returned pointer must address the last byte that MDNSNameLength counts, the zero that
    // ends the name, and not the byte after it.
    EXPECT_EQ(end, fqdn.bytes + MDNSNameLength(&fqdn) - 1) << where;
  }
}

TEST(MDNSServiceNames, InstanceBytesCopiedAsTheyAre) {
  MDNSLabel instance = LabelFromText(std::string("a.b\\c\x01\xC3\xA9", 8));
  MDNSName type = NameFromText("_http._tcp.");
  MDNSName domain = NameFromText("local.");
  MDNSName fqdn;
  ASSERT_NE(ConstructServiceName(&fqdn, &instance, &type, &domain), nullptr);
  EXPECT_EQ(NameToText(fqdn), "a\\.b\\\\c\\001\xC3\xA9._http._tcp.local.");
}

TEST(MDNSServiceNames, WholeNameMustFit) {
  // Each part is valid alone, but together they pass the 255-byte limit of a DNS name: 64 for the
  // instance with its length byte, 11 for the type, 189 for the domain labels and 1 for the final
  // zero make 265.
  MDNSLabel instance = LabelFromText(std::string(63, 'i'));
  MDNSName type = NameFromText("_http._tcp.");
  MDNSName domain = NameFromText((std::string(63, 'd') + "." + std::string(63, 'd') + "." + std::string(60, 'd')).c_str());
  MDNSName fqdn;
  EXPECT_EQ(ConstructServiceName(&fqdn, &instance, &type, &domain), nullptr);
  // A refusal has to leave an empty name behind, not a partly built one.
  EXPECT_EQ(fqdn.bytes[0], 0);
}

TEST(MDNSServiceNames, SplitIsTheInverse) {
  // The dot and space belong to the instance. Splitting works on length-prefixed labels, so the
  // dot must not divide it in two.
  MDNSLabel instance = LabelFromText("Living Room.1");
  MDNSName type = NameFromText("_airplay._tcp.");
  MDNSName domain = NameFromText("example.com.");
  MDNSName fqdn;
  ASSERT_NE(ConstructServiceName(&fqdn, &instance, &type, &domain), nullptr);
  MDNSLabel splitInstance;
  MDNSName splitType;
  MDNSName splitDomain;
  ASSERT_TRUE(SplitServiceName(&fqdn, &splitInstance, &splitType, &splitDomain));
  EXPECT_EQ(LabelToString(splitInstance), "Living Room.1");
  EXPECT_EQ(NameToText(splitType), "_airplay._tcp.");
  EXPECT_EQ(NameToText(splitDomain), "example.com.");
  // Two labels can't hold an instance, an application and a transport, so the split is refused.
  MDNSName shortName = NameFromText("a.b.");
  EXPECT_FALSE(SplitServiceName(&shortName, &splitInstance, &splitType, &splitDomain));
}

// Apostrophes, straight or curly, vanish without a trace, while a run of other unusable characters
// between usable ones becomes a single hyphen. Such a run at the start or end leaves nothing, so a
// source without usable characters gives an empty label.
TEST(MDNSHostLabels, FromUTF8) {
  const struct {
    std::string source;
    std::string label;
  } cases[] = {
      {"Johns-MacBook", "Johns-MacBook"},
      {"John's MacBook", "Johns-MacBook"},
      {"John\xE2\x80\x99s MacBook", "Johns-MacBook"},
      {"  leading", "leading"},
      {"a  b", "a-b"},
      {"a--b", "a--b"},           // a hyphen that is not last is copied
      {"-a", "-a"},
      {"a-", "a"},                // a final hyphen goes
      {"a.b_c", "a-b-c"},
      {"Caf\xC3\xA9 Bar", "Caf-Bar"},
      {"\xC3\xA9t\xC3\xA9", "t"},
      {"!!!", ""},
      {"'", ""},
      {std::string(70, 'h'), std::string(63, 'h')},
  };
  for (const auto &c : cases) {
    // LabelFromText does no length check, so the text is cut to what a label can hold first; the
    // 70-byte row enters as 63 bytes.
    MDNSLabel source = LabelFromText(c.source.substr(0, kMaxLabelLength));
    MDNSLabel host;
    MDNSHostLabelFromUTF8(&source, &host);
    EXPECT_EQ(LabelToString(host), c.label) << c.source;
  }
}

// The result is a length and the text is not changed. Trimming of trailing blanks happens even
// when nothing is cut, as in the row with size and maximum both 5, and again after a cut: "ab
// cd" at 4 leaves two blanks, which go, giving 2. For the surrogate pair, 4 would be a boundary
// between two three-byte sequences, yet the result is 1 because the halves stay together.
TEST(MDNSHostLabels, TruncateUTF8) {
  const struct {
    std::string text;
    size_t maximum;
    size_t length;
  } cases[] = {
      {"abcdef", 4, 4},
      {"abc", 10, 3},
      {"ab\xC3\xA9", 3, 2},                         // two-byte sequence not split
      {"ab\xE2\x80\x99", 4, 2},                     // three-byte sequence
      {"a\xF0\x9F\x98\x80z", 4, 1},                 // four-byte sequence
      {"ab  \x01", 5, 2},                           // trailing bytes of 32 or below go
      {"ab   cd", 4, 2},
      {"a\xED\xA0\x80\xED\xB0\x80z", 4, 1},         // encoded surrogate pair kept whole
      {"a\xED\xA0\x80\xED\xB0\x80z", 7, 7},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(MDNSCutUTF8(reinterpret_cast<const uint8_t *>(c.text.data()), c.text.size(), c.maximum),
              c.length)
        << c.text << " " << c.maximum;
  }
}

// The prefix shifts where the three-byte characters fall against the limit. Prefixes 0 and 3 fit
// exactly at 63, prefix 1 gives 1 + 60 = 61 and prefix 2 gives 2 + 60 = 62, hence the lower bound
// of 61.
TEST(MDNSHostLabels, CutAt63NeverSplitsACharacter) {
  for (size_t prefix = 0; prefix < 4; ++prefix) {
    std::string text = std::string(prefix, 'a');
    while (text.size() < 80) text += "\xE2\x82\xAC";  // euro sign, 3 bytes
    size_t length = MDNSCutUTF8(reinterpret_cast<const uint8_t *>(text.data()), text.size(), kMaxLabelLength);
    EXPECT_LE(length, 63u);
    EXPECT_GE(length, 61u);
    EXPECT_EQ((length - prefix) % 3, 0u) << prefix;
  }
}

// With richText the suffix has the form " (2)", otherwise "-2".
struct SuffixCase {
  std::string label;
  bool richText;
  std::string next;
};

// A number counts as a suffix only in the exact form, so "Printer(2)" and "host2" get a new one.
// Numbers below 2 lead to 2. Long labels are shortened to make room: 63 bytes become 59 plus the
// four of " (2)". In the last row the cut at 59 leaves one blank after the 58 letters; it is
// dropped, so the suffix isn't preceded by two blanks.
TEST(MDNSHostLabels, ConflictSuffixes) {
  const SuffixCase cases[] = {
      {"Printer", true, "Printer (2)"},
      {"Printer (2)", true, "Printer (3)"},
      {"Printer (9)", true, "Printer (10)"},
      {"Printer (0)", true, "Printer (2)"},
      {"Printer (1)", true, "Printer (2)"},
      {"Printer ", true, "Printer (2)"},
      {"Printer(2)", true, "Printer(2) (2)"},
      {"host", false, "host-2"},
      {"host-2", false, "host-3"},
      {"host-9", false, "host-10"},
      {"host2", false, "host2-2"},
      {"host-", false, "host--2"},
      {std::string(63, 'h'), false, std::string(61, 'h') + "-2"},
      {std::string(63, 'p'), true, std::string(59, 'p') + " (2)"},
      {std::string(58, 'p') + "    x", true, std::string(58, 'p') + " (2)"},
  };
  for (const SuffixCase &c : cases) {
    MDNSLabel label = LabelFromText(c.label);
    MDNSIncrementSuffix(&label, c.richText);
    EXPECT_EQ(LabelToString(label), c.next) << c.label;
  }
  MDNSLabel twice = LabelFromText("Printer");
  MDNSIncrementSuffix(&twice, true);
  MDNSIncrementSuffix(&twice, true);
  EXPECT_EQ(LabelToString(twice), "Printer (3)");
}

// From 10 on the step is random, between 1 and 100, so the result can only be checked against a
// range, 11 to 110. Repeating it 200 times gives a step outside that range many chances to show.
TEST(MDNSHostLabels, SuffixFromTenStepsRandomly) {
  for (int i = 0; i < 200; ++i) {
    MDNSLabel label = LabelFromText("host-10");
    MDNSIncrementSuffix(&label, false);
    std::string text = LabelToString(label);
    ASSERT_EQ(text.substr(0, 5), "host-");
    int value = std::stoi(text.substr(5));
    EXPECT_GE(value, 11);
    EXPECT_LE(value, 110);
  }
}

TEST(MDNSHostLabels, UTF8CutBeforeSuffix) {
  std::string text;
  while (text.size() < 63) text += "\xC3\xA9";
  text.resize(62);  // 31 two-byte characters
  MDNSLabel label = LabelFromText(text);
  // Room for the suffix leaves 63 - 4 = 59 bytes, which would split the 30th character. The cut
  // moves back to 58 bytes, or 29 whole characters.
  MDNSIncrementSuffix(&label, true);
  std::string result = LabelToString(label);
  EXPECT_EQ(result, text.substr(0, 58) + " (2)");
}

}  // namespace
