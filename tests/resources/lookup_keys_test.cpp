// Every literal key the program's windows pass to a lookup is in the table
// they look in, and every literal string id they load is a numbered string
// of their program: a scan of the sources of app/, manual/ and assistant/
// against Wendock Utility's strings, and of agent/ against WDAgent's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/string_files.h"

namespace {

namespace fs = std::filesystem;

// Reads the sources as plain text, finds lookup calls with regular expressions and reports each
// literal key or id that the string files lack. MissingInFolders first gathers the integer
// constants of all its sources, then hands every text to one LookupScan, which turns ids into
// numbers and collects a line per miss. The tables and numbered strings come from Resources(),
// loaded once for all tests. One test runs the scan on a sample with known misses, which shows
// that the patterns still match; the other turns each miss in the real sources into a failure.
constexpr uint32_t kAnyTable = 0;
// The tables FindString searches.
const uint32_t kFindTables[] = {218, 242, 494, 496, 537, 538, 549};

struct Lookups {
  std::map<uint32_t, std::map<std::string, std::string>> tables;
  std::map<uint32_t, std::string> numbered;
  std::map<uint32_t, std::string> agentNumbered;
};

// The loaded data is never freed, so the references to it that LookupScan keeps stay valid until
// the process ends.
const Lookups &Resources() {
  static const Lookups *resources = [] {
    auto *loaded = new Lookups;
    for (uint32_t id : kFindTables) loaded->tables[id] = ReadStringTable(id);
    // Table 507 is loaded but is not in kFindTables: a key found only there passes when the call
    // names table 507 and is missing for FindString.
    loaded->tables[507] = ReadStringTable(507);
    std::string error;
    EXPECT_TRUE(
        ParseNumberedStrings(ReadSourceFile(StringResourcePath("numbered.txt")), &loaded->numbered, &error))
        << error;
    EXPECT_TRUE(ParseNumberedStrings(ReadSourceFile(StringResourcePath("numbered-wdagent.txt")),
                                     &loaded->agentNumbered, &error))
        << error;
    return loaded;
  }();
  return *resources;
}

std::string SourceRoot() {
  const char *root = getenv("WD_SOURCE_DIR");
  return root != nullptr ? root : ".";
}

// Integer constants declared in a source: "constexpr uint16_t kName = 123;".
void CollectConstants(const std::string &text, std::map<std::string, uint32_t> *constants) {
  // Only plain decimal values match; a constant written in hex, with a suffix or as an expression
  // is not collected, and calls that use it go unchecked.
  static const std::regex declaration(
      R"(constexpr\s+(?:uint16_t|uint32_t|int32_t|int|UINT)\s+(\w+)\s*=\s*(\d+)\s*;)");
  for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it)
    (*constants)[(*it)[1]] = static_cast<uint32_t>(std::stoul((*it)[2]));
}

// Collects misses over any number of Scan calls. It copies the constants but only refers to the
// numbered strings, which must outlive it.
class LookupScan {
 public:
  // numbered: the numbered strings of the program the sources belong to.
  LookupScan(std::map<std::string, uint32_t> constants, const std::map<uint32_t, std::string> &numbered)
      : constants_(std::move(constants)), numbered_(numbered) {}

  // Adds a line for every literal key or id of the text that its table or the
  // numbered strings lack. Arguments that are neither literals nor known
  // constants (a variable) are not checked.
  void Scan(const std::string &file, const std::string &text) {
    static const std::string kId = R"(([A-Za-z_][\w:]*|\d+))";
    // The key is captured as written in the source, with escapes left undecoded. The raw string
    // needs its own delimiter because the pattern itself contains a parenthesis followed by a
    // quote.
    static const std::string kKey = R"re("((?:[^"\\]|\\.)*)")re";
    // The \s* parts also match line breaks, so a call split over several lines is found. Group 1
    // is the function, group 2 the table and group 3 the key.
    static const std::regex tableLookup(
        R"(\b(GetLocalizedString(?:UTF8)?|LookupString|LookupUTF8String)\s*\(\s*)" + kId + R"(\s*,\s*)" +
        kKey);
    static const std::regex findLookup(R"(\b(FindString|FindUTF8String)\s*\(\s*)" + kKey);
    static const std::regex oneId(R"(\b(AlertById|AlertForError|LoadString)\s*\(\s*)" + kId + R"(\s*[,)])");
    static const std::regex twoIds(R"(\b(AlertFormatted|ShowEditStringDialog)\s*\(\s*)" + kId + R"(\s*,\s*)" +
                                   kId + R"(\s*[,)])");
    // The id is the second argument here, so the pattern skips everything up to the first comma.
    static const std::regex loadStringW(R"(\b(LoadStringW)\s*\([^,]*,\s*)" + kId + R"(\s*,)");
    ForEach(tableLookup, text, [&](const std::smatch &m, size_t line) {
      uint32_t table = 0;
      if (Resolve(m[2], &table)) CheckKey(file, line, m[1], table, m[3]);
    });
    ForEach(findLookup, text,
            [&](const std::smatch &m, size_t line) { CheckKey(file, line, m[1], kAnyTable, m[2]); });
    for (const std::regex *pattern : {&oneId, &twoIds, &loadStringW}) {
      ForEach(*pattern, text, [&](const std::smatch &m, size_t line) {
        // Group 1 is the function name and the ids start at group 2, so this loop runs once for a
        // one-id pattern and twice for twoIds.
        for (size_t group = 2; group < m.size(); ++group) CheckId(file, line, m[1], m[group]);
      });
    }
  }

  const std::vector<std::string> &missing() const { return missing_; }
  size_t checked() const { return checked_; }

 private:
  template <typename Visit>
  static void ForEach(const std::regex &pattern, const std::string &text, Visit visit) {
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
      size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + it->position(), '\n'));
      visit(*it, line);
    }
  }

  bool Resolve(const std::string &argument, uint32_t *value) const {
    if (isdigit(static_cast<unsigned char>(argument[0]))) {
      *value = static_cast<uint32_t>(std::stoul(argument));
      return true;
    }
    // Constants are stored without their scope, so qualifiers are cut off: in "res::kLabelsTable"
    // the last colon is at index 4 and the name starts at 5.
    std::string name =
        argument.substr(argument.rfind(':') == std::string::npos ? 0 : argument.rfind(':') + 1);
    auto found = constants_.find(name);
    if (found == constants_.end()) return false;
    *value = found->second;
    return true;
  }

  void CheckKey(const std::string &file, size_t line, const std::string &call, uint32_t table,
                const std::string &key) {
    // Counted before the result is known, so checked() covers hits and misses alike.
    ++checked_;
    const auto &tables = Resources().tables;
    bool present = false;
    if (table == kAnyTable) {
      for (uint32_t id : kFindTables) present = present || tables.at(id).contains(key);
    } else {
      // A table that Resources() did not load counts as a miss instead of being skipped.
      present = tables.contains(table) && tables.at(table).contains(key);
    }
    if (!present)
      missing_.push_back(Where(file, line) + call + " " +
                         (table == kAnyTable ? "any" : std::to_string(table)) + " \"" + key + "\"");
  }

  void CheckId(const std::string &file, size_t line, const std::string &call, const std::string &argument) {
    uint32_t id = 0;
    // An argument that is neither a number nor a known constant is left out of the count too.
    if (!Resolve(argument, &id)) return;
    ++checked_;
    if (!numbered_.contains(id))
      missing_.push_back(Where(file, line) + call + " " + std::to_string(id));
  }

  static std::string Where(const std::string &file, size_t line) {
    return file + ":" + std::to_string(line) + ": ";
  }

  std::map<std::string, uint32_t> constants_;
  const std::map<uint32_t, std::string> &numbered_;
  std::vector<std::string> missing_;
  size_t checked_ = 0;
};

bool IsSource(const fs::path &path) {
  return path.extension() == ".cpp" || path.extension() == ".h";
}

std::map<std::string, uint32_t> ResourceConstants() {
  std::map<std::string, uint32_t> constants;
  for (const auto &entry : fs::directory_iterator(fs::path(SourceRoot()) / "platform/res"))
    if (IsSource(entry.path())) CollectConstants(ReadSourceFile(entry.path().string()), &constants);
  return constants;
}

TEST(LookupKeys, TheScanFindsEveryMissingKeyAndIdOfASample) {
  std::string sample = "tests/resources/fixtures/lookup_calls.cc";
  LookupScan scan(ResourceConstants(), Resources().numbered);
  scan.Scan(sample, ReadSourceFile(SourceRoot() + "/" + sample));
  // A set, so the comparison does not depend on the order in which the patterns run.
  std::set<std::string> missing(scan.missing().begin(), scan.missing().end());
  std::set<std::string> expected = {
      sample + ":5: GetLocalizedString 494 \"NoSuchKeyInTable494\"",
      sample + ":8: GetLocalizedString 494 \"title_Back\"",
      sample + ":10: FindUTF8String any \"NoSuchKeyAnywhere\"",
      sample + ":13: AlertFormatted 64999",
  };
  EXPECT_EQ(missing, expected);
  // Six keys and six ids are checked; the lookups through a variable are not.
  EXPECT_EQ(scan.checked(), 12u);
}

// The missing keys and ids of the sources under folders, checked against
// the numbered strings of their program.
std::vector<std::string> MissingInFolders(std::initializer_list<const char *> folders,
                                          const std::map<uint32_t, std::string> &numbered) {
  std::vector<fs::path> sources;
  for (const char *folder : folders) {
    fs::path root = fs::path(SourceRoot()) / folder;
    if (!fs::exists(root)) continue;
    for (const auto &entry : fs::recursive_directory_iterator(root))
      if (entry.is_regular_file() && IsSource(entry.path())) sources.push_back(entry.path());
  }
  // Folders that don't exist are skipped above, so without this check a wrong source root would
  // pass with nothing scanned.
  EXPECT_FALSE(sources.empty());
  std::map<std::string, uint32_t> constants = ResourceConstants();
  // Sorted by path, which keeps the reported lines in the same order from run to run.
  std::map<fs::path, std::string> texts;
  for (const fs::path &source : sources) {
    texts[source] = ReadSourceFile(source.string());
    // All constants must be gathered before the first Scan, since a call may use one declared in
    // another file.
    CollectConstants(texts[source], &constants);
  }
  LookupScan scan(constants, numbered);
  for (const auto &[source, text] : texts) scan.Scan(fs::relative(source, SourceRoot()).string(), text);
  return scan.missing();
}

TEST(LookupKeys, EveryLiteralKeyAndIdOfTheWindowsIsInItsTable) {
  // One failure per line, so a single run lists every miss.
  for (const std::string &line : MissingInFolders({"app", "manual", "assistant"}, Resources().numbered))
    ADD_FAILURE() << line;
  for (const std::string &line : MissingInFolders({"agent"}, Resources().agentNumbered)) ADD_FAILURE() << line;
}

}  // namespace
