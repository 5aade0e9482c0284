// The numbered strings: the file parses, and the strings the program reads as
// names, numbers or formats hold what it expects.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/string_files.h"

namespace {

std::map<uint32_t, std::string> NumberedStrings(const char *file = "numbered.txt") {
  std::map<uint32_t, std::string> strings;
  std::string error;
  EXPECT_TRUE(ParseNumberedStrings(ReadSourceFile(StringResourcePath(file)), &strings, &error)) << error;
  return strings;
}

// The conversion letters of a printf format, in order.
std::string Conversions(const std::string &text) {
  std::string letters;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (text[i + 1] != '%') letters += text[i + 1];
    ++i;
  }
  return letters;
}

TEST(NumberedStrings, ParseWithUniqueIds) {
  struct Case {
    const char *text;
    bool parses;
  };
  // The parser the content is checked with refuses what the file must not hold.
  const Case cases[] = {
      {"# comment\n\n1 a\n2 b\\n\\t\\\\\n", true},
      {"1 a\n1 b\n", false},
      {"x a\n", false},
      {"1\n", false},
      {"70000 a\n", false},
      {"1 a\\q\n", false},
  };
  for (const Case &c : cases) {
    std::map<uint32_t, std::string> strings;
    std::string error;
    EXPECT_EQ(ParseNumberedStrings(c.text, &strings, &error), c.parses) << c.text;
  }
  EXPECT_GT(NumberedStrings().size(), 100u);
}

TEST(NumberedStrings, NamesTheProgramLooksUpByThem) {
  const std::map<uint32_t, std::string> expected = {
      {346, "STRINGS_PLIST"}, {529, "TIMEZONEPLIST"},      {574, "PNGImage"},     {57344, "Wendock Utility"},
      {115, "DejaVu Serif"},  {575, "GreenLEDPNG"},        {576, "YellowLEDPNG"}, {577, "BlueLEDPNG"},
      {578, "BreezePNG"},     {579, "SummitGPNG"},         {580, "SummitNPNG"},   {581, "WirelessPNG"},
      {597, "BASE_106_PNG"},  {228, std::string(50, '-')},
  };
  std::map<uint32_t, std::string> strings = NumberedStrings();
  for (const auto &[id, text] : expected) EXPECT_EQ(strings[id], text) << id;
  EXPECT_FALSE(strings[562].empty());  // the help file next to the program
}

TEST(NumberedStrings, NumbersAndFormatsHoldWhatTheirReadersExpect) {
  std::map<uint32_t, std::string> strings = NumberedStrings();
  // Read as decimal numbers: column widths and a font size.
  for (uint32_t id : {112u, 116u, 123u}) {
    EXPECT_FALSE(strings[id].empty()) << id;
    EXPECT_EQ(strings[id].find_first_not_of("0123456789"), std::string::npos) << id;
  }
  struct FormatCase {
    uint32_t id;
    const char *conversions;  // the conversion letters in order
  };
  const FormatCase formats[] = {
      {321, "s"},   {404, "d"},  {573, "d"},   {105, "s"},  {378, "s"},  {147, "s"},
      {354, "sss"}, {372, "ss"}, {564, "sss"}, {565, "ss"}, {566, "ss"}, {567, "s"},
      {532, "s"},   {405, "ss"}, {296, "s"},   {142, ""},   {1900, "s"},
  };
  for (const FormatCase &c : formats) EXPECT_EQ(Conversions(strings[c.id]), c.conversions) << c.id;
}

TEST(NumberedStrings, TheAgentsFormatsTakeTheirArguments) {
  std::map<uint32_t, std::string> strings = NumberedStrings("numbered-wdagent.txt");
  const std::map<uint32_t, std::string> formats = {{112, "d"}, {113, "s"}, {114, "s"}, {115, ""},
                                                   {116, ""},  {118, "d"}, {120, "s"}};
  for (const auto &[id, conversions] : formats) {
    EXPECT_FALSE(strings[id].empty()) << id;
    EXPECT_EQ(Conversions(strings[id]), conversions) << id;
  }
}

}  // namespace
