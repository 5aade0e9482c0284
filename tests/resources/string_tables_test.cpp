// The string tables as files: each is the XML writer's form of a dictionary of
// texts, and the texts that are formats take the arguments their callers pass.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"
#include "tests/support/string_files.h"

namespace {

// Checks the table files on disk, with each test reading them afresh. The first test parses a
// table, writes it back and compares the bytes, so any departure from the writer's form shows up.
// The second reduces each listed format to its conversions and compares them with the hand-kept
// list in kFormats, which has to change together with the callers. The last checks that the speed
// presets can be read as numbers.
const uint32_t kTables[] = {218, 242, 494, 496, 507, 537, 538, 549};

// The conversions of a format in order: printf conversions by their letter
// ("s", "d", ".1f" keeps only "f"), positional inserts as "1!s!"; "%%" is none.
std::vector<std::string> Conversions(const std::string &format) {
  std::vector<std::string> found;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    size_t j = i + 1;
    // Moving i to the second percent sign lets the loop step past both, so "%%s" gives no
    // conversion.
    if (j < format.size() && format[j] == '%') {
      i = j;
      continue;
    }
    // Digits after the percent sign may be an insert number or a width; only a following '!' tells
    // them apart, so they are scanned without moving j.
    size_t digits = j;
    while (digits < format.size() && isdigit(static_cast<unsigned char>(format[digits]))) ++digits;
    if (digits > j && digits < format.size() && format[digits] == '!') {
      // For "%1!s!" at the start, j is 1 and the closing '!' is at 4, so four characters are kept:
      // "1!s!". Without a closing '!' the rest of the text is taken and the loop ends.
      size_t close = format.find('!', digits + 1);
      found.push_back(format.substr(j, close == std::string::npos ? std::string::npos : close + 1 - j));
      i = close == std::string::npos ? format.size() : close;
      continue;
    }
    while (j < format.size() && strchr("-+ #0123456789.lhz", format[j]) != nullptr) ++j;
    // "%.1f" has skipped ".1" by now and gives "f". A format that stops before its letter gives
    // "<end>", which matches no expected list.
    found.push_back(j < format.size() ? std::string(1, format[j]) : "<end>");
    i = j;
  }
  return found;
}

TEST(StringTables, AreDictionariesOfTextsInTheWritersForm) {
  for (uint32_t id : kTables) {
    SCOPED_TRACE(id);
    std::string bytes = ReadSourceFile(StringResourcePath(std::to_string(id) + ".plist"));
    KVOwned root;
    ASSERT_EQ(KVLXMLReadBytes(nullptr, bytes.data(), bytes.size(), root.out()), 0);
    ASSERT_TRUE(KVIsDictionary(root.get()));
    // Written back, the table is the same bytes: keys sorted, none given twice.
    KVOwned written(KVXMLWrite(nullptr, root.get()));
    ASSERT_NE(written.get(), nullptr);
    // Built from pointer and length, so it does not rely on a terminating zero.
    std::string rewritten(reinterpret_cast<const char *>(KVDataGetBytePtr(written.get())),
                          static_cast<size_t>(KVDataGetLength(written.get())));
    EXPECT_EQ(rewritten, bytes) << "run scripts/string-table.py on the table";
    for (const auto &[key, text] : ReadStringTable(id)) EXPECT_FALSE(text.empty()) << key;
  }
}

// The order of conversions counts: a text with "%2!s!" ahead of "%1!s!" does not match {"1!s!",
// "2!s!"}.
struct FormatCase {
  uint32_t table;
  const char *key;
  std::vector<std::string> conversions;
};

// Formats and what their callers fill in.
const FormatCase kFormats[] = {
    {218, "syNm.productName", {"s"}},
    {218, "syPW.productName", {"s"}},
    {218, "bsEP.productName", {"s"}},
    {218, "bsUP.productName", {"s"}},
    {218, "bsEC.description", {"s"}},
    {242, "gErA", {"s"}},
    {242, "gErH", {"s"}},
    {242, "tooNew", {"s"}},
    {242, "vErr.rWAT", {"s"}},
    {494, "SUOneUpdatePrompt", {"1!s!", "2!s!"}},
    {494, "TooBusyToClose", {"s"}},
    {494, "SoftwareUpdateNewer", {"s"}},
    {494, "progReadingSpecific", {"s"}},
    {494, "progUploadingSpecific", {"s"}},
    {494, "GenericNumberToGenericNumber", {"d", "d"}},
    {494, "EraseDiskSecurePass", {"d", "d"}},
    {494, "ArchiveDiskProgress", {"s", "s"}},
    {494, "MultipleValidationErrors", {"d"}},
    {494, "SaveSecuritySettingsDescription", {"s"}},
    {494, "PortConflict", {"s"}},
    {494, "HardResetPrompt1", {"s"}},
    {494, "LogFileNameWithoutExtension", {"s"}},
    {494, "equivWEPPW", {"s"}},
    {537, "genericUserOwnership", {"1!s!", "2!s!"}},
    {537, "UpdateFirmwareTo", {"s"}},
    {537, "ProblemCodeTitle", {"d", "d", "s"}},
    {537, "genericReplaceSummaryHeader", {"1!s!", "2!s!"}},
    {538, "NameMoreInfo", {"s"}},
    {549, "FormattedKilobitsPerSecond", {"s"}},
    {549, "FormattedMegabitsPerSecond", {"s"}},
};

TEST(StringTables, FormatsTakeTheArgumentsTheirCallersPass) {
  std::map<uint32_t, std::map<std::string, std::string>> tables;
  for (uint32_t id : kTables) tables[id] = ReadStringTable(id);
  for (const FormatCase &c : kFormats) {
    SCOPED_TRACE(std::to_string(c.table) + " " + c.key);
    auto found = tables[c.table].find(c.key);
    // Must stop the test here, since found is dereferenced next.
    ASSERT_NE(found, tables[c.table].end());
    EXPECT_EQ(Conversions(found->second), c.conversions) << found->second;
  }
}

// The internet-speed presets are read as decimal kbit/s.
TEST(StringTables, SpeedPresetsAreRatesInKilobits) {
  std::map<std::string, std::string> bandwidth = ReadStringTable(549);
  for (const char *preset : {"Fast", "Medium", "Basic"}) {
    for (const char *direction : {"Downstream", "Upstream"}) {
      std::string key = std::string("InternetConnection") + preset + direction;
      // Checked before the [] below, which would add an empty text for a missing key.
      ASSERT_TRUE(bandwidth.contains(key)) << key;
      const std::string &rate = bandwidth[key];
      // Only digits with no leading zero pass, which also rules out a rate of zero: "1500" is
      // accepted, "0" and "0768" are not.
      EXPECT_TRUE(!rate.empty() && rate.find_first_not_of("0123456789") == std::string::npos &&
                  rate[0] != '0')
          << key << " " << rate;
    }
  }
}

}  // namespace
