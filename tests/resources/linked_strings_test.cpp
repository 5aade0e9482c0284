// The string resources as the program finds them: every numbered string loads
// through the resource loader, and every table is found under the type name
// that the numbered strings give and parses into the keys of its file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"
#include "core/text/unicode_convert.h"
#include "platform/res/res.h"
#include "platform/res/res_table_ids.h"
#include "tests/support/string_files.h"

namespace {

constexpr UINT kStringsPlistTypeName = 346;
constexpr UINT kTimeZonePlistTypeName = 529;
constexpr UINT kPngImageTypeName = 574;

std::string ToUTF8(const std::u16string &text) {
  char *utf8 = nullptr;
  size_t length = 0;
  EXPECT_EQ(UTF16ToUTF8Alloc(text.data(), text.size() * sizeof(char16_t), &utf8, &length, '/', 0), 0);
  std::string result(utf8 != nullptr ? utf8 : "", length);
  free(utf8);
  return result;
}

// The bytes of resource `id` of the type whose name is numbered string `typeName`.
std::string LinkedTable(UINT typeName, uint16_t id) {
  std::u16string type = res::LoadString(typeName);
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type.c_str());
  if (found == nullptr) return "";
  return std::string(static_cast<const char *>(LockResource(LoadResource(nullptr, found))),
                     SizeofResource(nullptr, found));
}

TEST(LinkedStrings, EveryNumberedStringLoads) {
  std::map<uint32_t, std::string> strings;
  std::string error;
  ASSERT_TRUE(ParseNumberedStrings(ReadSourceFile(StringResourcePath("numbered.txt")), &strings, &error))
      << error;
  for (const auto &[id, text] : strings) EXPECT_EQ(ToUTF8(res::LoadString(id)), text) << id;
}

TEST(LinkedStrings, EveryTableLoadsUnderItsTypeName) {
  const uint16_t tables[] = {kLabelsTable,        kProblemsTable,   kGeneralTextsTable, kAssistantTextsTable,
                             kTimeZoneNamesTable, kPageTitlesTable, kMoreInfoTable,     kGuestNetworkTable};
  for (uint16_t id : tables) {
    SCOPED_TRACE(id);
    std::string bytes = LinkedTable(kStringsPlistTypeName, id);
    KVOwned root;
    ASSERT_EQ(KVLXMLReadBytes(nullptr, bytes.data(), bytes.size(), root.out()), 0);
    EXPECT_EQ(KVDictionaryGetCount(root.get()), static_cast<int32_t>(ReadStringTable(id).size()));
  }
  std::string zones = LinkedTable(kTimeZonePlistTypeName, kTimeZoneTable);
  KVOwned table;
  EXPECT_EQ(KVBinaryRead(nullptr, zones.data(), zones.size(), table.out()), 0);
  EXPECT_TRUE(KVIsDictionary(table.get()));
}

// The pictures the lists load by the names of numbered strings are linked.
TEST(LinkedStrings, PicturesNamedByStringsAreFound) {
  std::u16string type = res::LoadString(kPngImageTypeName);
  for (UINT name : {575u, 576u, 577u, 578u, 579u, 580u, 581u, 597u}) {
    std::u16string picture = res::LoadString(name);
    EXPECT_NE(FindResourceW(nullptr, picture.c_str(), type.c_str()), nullptr) << name;
  }
}

}  // namespace
