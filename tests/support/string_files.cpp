/*
 * Loads string resources for tests and turns them into maps. A table's path is built from its id,
 * the file is read whole, and the property-list reader parses the bytes into a tree whose strings
 * are copied out; the numbered format is parsed by hand from text the caller already holds. The
 * file and table readers report trouble as gtest failures and go on with what they have, while the
 * numbered parser answers with false and a message.
 */
#include "tests/support/string_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"
#include "platform/files/whole_file.h"

namespace {

constexpr size_t kMaxStringFileSize = 4 << 20;

// The result is false in every case, so that a caller can set the message and give up in one
// return statement.
bool Fail(std::string *error, size_t line, const std::string &reason) {
  *error = "line " + std::to_string(line) + ": " + reason;
  return false;
}

bool Unescape(const std::string &raw, std::string *text) {
  text->clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      text->push_back(raw[i]);
      continue;
    }
    // The increment steps onto the escaped character; a backslash at the very end has none and
    // makes the text invalid.
    if (++i == raw.size()) return false;
    switch (raw[i]) {
      case 'n': text->push_back('\n'); break;
      case 't': text->push_back('\t'); break;
      case '\\': text->push_back('\\'); break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

std::string StringResourcePath(const std::string &name) {
  // Without WD_SOURCE_DIR the path is relative, so the test then has to run from the source root.
  const char *root = getenv("WD_SOURCE_DIR");
  return std::string(root != nullptr ? root : ".") + "/resources/strings/" + name;
}

std::string ReadSourceFile(const std::string &path) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(ReadWholeFile(path.c_str(), kMaxStringFileSize, &bytes), 0) << path;
  return std::string(bytes.begin(), bytes.end());
}

std::map<std::string, std::string> ReadStringTable(uint32_t tableId) {
  std::string path = StringResourcePath(std::to_string(tableId) + ".plist");
  std::string bytes = ReadSourceFile(path);
  KVOwned root;
  std::map<std::string, std::string> table;
  EXPECT_EQ(KVLXMLReadBytes(nullptr, bytes.data(), bytes.size(), root.out()), 0) << path;
  if (!KVIsDictionary(root.get())) {
    ADD_FAILURE() << path << ": the root is not a dictionary";
    return table;
  }
  int32_t count = KVDictionaryGetCount(root.get());
  std::vector<KVTypeRef> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
  KVDictionaryGetKeysAndValues(root.get(), keys.data(), values.data());
  for (size_t i = 0; i < keys.size(); ++i) {
    const char *key = KVStringGetCStringPtr(keys[i], kKVStringEncodingUTF8);
    if (!KVIsString(values[i])) {
      ADD_FAILURE() << path << ": the value of " << key << " is not a string";
      continue;
    }
    table[key] = KVStringGetCStringPtr(values[i], kKVStringEncodingUTF8);
  }
  return table;
}

bool ParseNumberedStrings(const std::string &text, std::map<uint32_t, std::string> *out, std::string *error) {
  out->clear();
  size_t lineNumber = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // For a last line without a newline this is text.size() + 1, which still ends the loop.
    start = end + 1;
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    // The length is tested before line[digits] is read. At most five digits keep std::stoul in
    // range; 65536 to 99999 pass here and are refused by the check on the id.
    if (digits == 0 || digits > 5 || digits == line.size() || line[digits] != ' ')
      return Fail(error, lineNumber, "not \"<id> <text>\"");
    uint32_t id = static_cast<uint32_t>(std::stoul(line.substr(0, digits)));
    if (id > 0xFFFF) return Fail(error, lineNumber, "id above 65535");
    std::string value;
    if (!Unescape(line.substr(digits + 1), &value)) return Fail(error, lineNumber, "bad escape");
    // emplace keeps the first text of a repeated id. After a failure *out still holds the entries
    // of the lines before it.
    if (!out->emplace(id, value).second)
      return Fail(error, lineNumber, "id " + std::to_string(id) + " given twice");
  }
  return true;
}
