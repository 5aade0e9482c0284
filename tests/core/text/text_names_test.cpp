/*
 * Checks two functions that reduce a free-form name to what a DNS label or a volume name may hold.
 * Both cut the result to a limit, and the volume form also reports whether it changed the name.
 */
#include "core/text/text_names.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextNames, DNSLabel) {
  struct Case {
    // Apostrophes, plain or U+2019, vanish, while a run of other characters becomes one hyphen:
    // the two bytes of é and the space give "Caf-Wi-Fi". Hyphens at the end are dropped.
    const char *name;
    const char *label;
  } cases[] = {
      {"Bob's Base Station!", "Bobs-Base-Station"},
      {"Bob\xE2\x80\x99s Base", "Bobs-Base"},
      {"  --Base--  ", "--Base"},
      {"Caf\xC3\xA9 Wi-Fi", "Caf-Wi-Fi"},
      {"!!!", ""},
      {"", ""},
      {"\xE2\x80", ""},  // a cut U+2019 is just other characters
  };
  for (const Case &c : cases) {
    char label[kDNSLabelSize];
    NameToDNSLabel(c.name, label);
    EXPECT_STREQ(label, c.label) << c.name;
  }
  // At most 63 characters, with no '-' left at the end by the cut.
  std::string longName(62, 'a');
  // The space becomes a hyphen in place 63 and "b" falls past the limit, so dropping that hyphen
  // leaves 62.
  longName += " b";
  char label[kDNSLabelSize];
  NameToDNSLabel(longName.c_str(), label);
  EXPECT_EQ(std::string(label), std::string(62, 'a'));
  NameToDNSLabel(std::string(100, 'x').c_str(), label);
  EXPECT_EQ(strlen(label), 63u);
}

TEST(TextNames, VolumeName) {
  struct Case {
    // One leading period is removed, and a name left empty becomes "Untitled".
    const char *name;
    const char *result;
    bool changed;
  } cases[] = {
      {"a/b", "a_b", true},
      {"", "Untitled", true},
      {".", "Untitled", true},
      {"Music", "Music", false},
      {".hidden:x", "hidden_x", true},
      {"tab\there", "tab here", true},
      {"..two", ".two", true},
      {"123456789012345678901234567", "123456789012345678901234567", false},
      {"1234567890123456789012345678", "123456789012345678901234567", true},
      // A character that would be cut by the 27-byte limit is left out whole.
      {"12345678901234567890123456\xC3\xA9", "12345678901234567890123456", true},
  };
  for (const Case &c : cases) {
    char out[28];
    EXPECT_EQ(SanitizeVolumeName(c.name, kSizeCString, out, sizeof out), c.changed) << c.name;
    EXPECT_STREQ(out, c.result) << c.name;
  }
  char small[4];
  // Three bytes and the NUL fill the buffer; the cut alone counts as a change.
  EXPECT_TRUE(SanitizeVolumeName("Music", kSizeCString, small, sizeof small));
  EXPECT_STREQ(small, "Mus");
}
