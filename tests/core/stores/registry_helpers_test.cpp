/*
 * Checks the registry entries made for URL schemes and the text read from a program's software
 * key. The scheme tests call RegisterURLProtocol and compare the raw values under
 * HKEY_CLASSES_ROOT through Read, while the software key test goes from OpenSoftwareRegistryKey to
 * QueryRegistryString by way of a reopened key. Each test builds its own TempUserFolders before
 * its first registry call.
 */
#include "core/stores/registry_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_user_folders.h"

namespace {

struct Value {
  DWORD type;
  std::u16string text;  // the bytes as UTF-16 units
  // In bytes, with the ending NUL. It would show an odd last byte, which the division by 2 drops
  // from text.
  size_t size;
};

Value Read(const char16_t *path, const char16_t *name) {
  HKEY key;
  // The placeholder text keeps a missing value apart from an empty one, whose text is "".
  Value value{0, u"<missing>", 0};
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key)) return value;
  std::vector<BYTE> data;
  if (RegReadValue(key, name, &value.type, &data) == 0) {
    value.size = data.size();
    value.text.assign(reinterpret_cast<const char16_t *>(data.data()), data.size() / 2);
  }
  RegCloseKey(key);
  return value;
}

TEST(RegisterURLProtocol, WritesTheRegistrationOnce) {
  TempUserFolders folders;
  const char16_t *path = u"/opt/wendock/Wendock Utility";
  ASSERT_TRUE(RegisterURLProtocol(u"wdconfig", u"URL:Wendock Configuration", path));

  struct Expected {
    const char16_t *key;
    const char16_t *name;
    std::u16string text;
  };
  // A null name means the key's default value. Strings are stored with their NUL, so "open" takes
  // 5 units or 10 bytes; URL Protocol is stored with no bytes at all.
  const Expected expected[] = {
      {u"wdconfig", nullptr, std::u16string(u"URL:Wendock Configuration") + u'\0'},
      {u"wdconfig", u"URL Protocol", u""},
      {u"wdconfig\\DefaultIcon", nullptr, std::u16string(u"\"/opt/wendock/Wendock Utility\"") + u'\0'},
      {u"wdconfig\\shell", nullptr, std::u16string(u"open") + u'\0'},
      {u"wdconfig\\shell\\open\\command", nullptr,
       std::u16string(u"\"/opt/wendock/Wendock Utility\" \"%1\"") + u'\0'},
  };
  for (const Expected &e : expected) {
    Value value = Read(e.key, e.name);
    EXPECT_EQ(value.type, REG_SZ);
    EXPECT_EQ(value.text, e.text);
    EXPECT_EQ(value.size, e.text.size() * 2);
  }
  // The key open exists as the parent of command but has no default value, so Read opens it and
  // still reports the value as missing.
  EXPECT_EQ(Read(u"wdconfig\\shell\\open", nullptr).text, u"<missing>");

  // A second registration, even with other values, changes nothing.
  EXPECT_FALSE(RegisterURLProtocol(u"WDCONFIG", u"Other", u"/elsewhere"));
  EXPECT_EQ(Read(u"wdconfig\\shell\\open\\command", nullptr).text, expected[4].text);
}

TEST(RegisterURLProtocol, LongPathsAreNeverCut) {
  TempUserFolders folders;
  // 301 characters, more than the 260 of MAX_PATH. The whole command has 308 before its NUL.
  const std::u16string path = u"/" + std::u16string(300, u'p');
  ASSERT_TRUE(RegisterURLProtocol(u"wdupdate", u"URL:Wendock Update", path.c_str()));
  EXPECT_EQ(Read(u"wdupdate\\shell\\open\\command", nullptr).text, u"\"" + path + u"\" \"%1\"" + u'\0');
}

TEST(RegisterURLProtocol, Refusals) {
  TempUserFolders folders;
  EXPECT_FALSE(RegisterURLProtocol(u"", u"d", u"/p"));
  EXPECT_FALSE(RegisterURLProtocol(u"s", nullptr, u"/p"));
  EXPECT_FALSE(RegisterURLProtocol(u"s", u"d", u""));
  EXPECT_FALSE(RegisterURLProtocol(u"s", u"d", u"/p\" \"--option"));  // the quotes could not hold it
  HKEY key;
  // The refused calls for scheme s must not leave a half-made key behind.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"s", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST(SoftwareRegistryKey, CreatesAndReadsText) {
  TempUserFolders folders;
  HKEY key = OpenSoftwareRegistryKey(u"Corva Inc.", u"Wendock", u"Wendock Utility");
  ASSERT_NE(key, nullptr);
  // An array rather than a pointer, so that sizeof help counts the whole text in bytes, NUL
  // included.
  const char16_t help[] = u"/opt/wendock/help";
  ASSERT_EQ(RegSetValueExW(key, u"HelpFile", 0, REG_SZ, reinterpret_cast<const BYTE *>(help), sizeof help),
            0);
  const BYTE cut[] = {'a', 0, 'b'};  // no NUL, odd size
  ASSERT_EQ(RegSetValueExW(key, u"Cut", 0, REG_SZ, cut, sizeof cut), 0);
  const DWORD number = 7;
  ASSERT_EQ(RegSetValueExW(key, u"Number", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&number), 4), 0);
  RegCloseKey(key);

  HKEY again;
  // Opened by its full path to show where the helper put the key: its three arguments become three
  // levels below SOFTWARE.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corva Inc.\\Wendock\\Wendock Utility", 0, KEY_READ,
                          &again),
            0);
  // A successful query puts a new buffer here, which the caller has to free before the next one.
  WCHAR *text = nullptr;
  ASSERT_TRUE(QueryRegistryString(again, u"HelpFile", &text));
  EXPECT_EQ(std::u16string(text), help);
  free(text);
  ASSERT_TRUE(QueryRegistryString(again, u"Cut", &text));
  // The stored bytes hold one whole unit and half of another. The half is dropped, and the query
  // supplies the NUL that the string constructor needs.
  EXPECT_EQ(std::u16string(text), u"a");
  free(text);
  EXPECT_FALSE(QueryRegistryString(again, u"Number", &text));
  EXPECT_FALSE(QueryRegistryString(again, u"Missing", &text));
  EXPECT_FALSE(QueryRegistryString(again, u"", &text));
  RegCloseKey(again);

  EXPECT_EQ(OpenSoftwareRegistryKey(u"Corva Inc.", u"", u"x"), nullptr);
}

}  // namespace
