/*
 * Checks that preference values keep their meaning on the way through the registry, in both
 * directions. Values stored through Prefs_SetAppValue are looked at with plain registry calls in
 * Raw, and values planted with SetRaw are read back through Prefs_CopyAppValue, so a mistake that
 * writer and reader share still shows. Within one test, the registry key of kDomain is the state
 * that the helpers and the Prefs calls have in common.
 */
#include "core/stores/prefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/kv/kv_binary.h"
#include "core/kv/kv_owned.h"
#include "platform/registry/registry.h"
#include "tests/support/kv_counted.h"
#include "tests/support/temp_user_folders.h"

namespace {

using Bytes = std::vector<BYTE>;

KVStringRef const kDomain = KVSTR("com.corva.wendock.wdutil");
// Has to end with the text of kDomain. Raw and SetRaw go straight to this path while the tests
// pass the domain, so a mismatch would make stored values look missing.
constexpr char16_t kDomainKey[] = u"Software\\Corva Inc.\\Preferences\\com.corva.wendock.wdutil";

// The raw value in the domain: its type and bytes; type 0 when missing.
std::pair<DWORD, Bytes> Raw(const char16_t *name, const char16_t *domain = kDomainKey) {
  HKEY key;
  std::pair<DWORD, Bytes> value{0, {}};
  if (RegOpenKeyExW(HKEY_CURRENT_USER, domain, 0, KEY_READ, &key)) return value;
  // Type 0 is also REG_NONE, so a stored value of that type would look missing here; the tests
  // store none.
  if (RegReadValue(key, name, &value.first, &value.second)) value.first = 0;
  RegCloseKey(key);
  return value;
}

// Returns void because ASSERT_EQ needs that. A failed assertion leaves just this function, and the
// calling test goes on with its next line.
void SetRaw(const char16_t *name, DWORD type, const Bytes &data) {
  HKEY key;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, kDomainKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      0);
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())), 0);
  RegCloseKey(key);
}

// Gives the binary form of an object, ready to be planted as a raw value. EXPECT_EQ is used
// because ASSERT_EQ can't stand in a function that returns a value. The bytes are copied into the
// vector before the release, as the pointer belongs to data.
Bytes Document(KVTypeRef object) {
  KVDataRef data = nullptr;
  EXPECT_EQ(KVBinaryWrite(nullptr, object, &data), kNoErr);
  Bytes bytes(KVDataGetBytePtr(data), KVDataGetBytePtr(data) + KVDataGetLength(data));
  KVRelease(data);
  return bytes;
}

class Prefs : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each TEST_F, so this is set up before the test body and
  // destroyed after it. The test of an unwritten domain relies on starting with no registry.
  TempUserFolders folders;
};

TEST_F(Prefs, ObjectsAreStoredByKind) {
  // 4294967296 is 2 to the power of 32. Its low 32 bits are zero, so the four-byte REG_DWORD holds
  // 0 and the number reads back as 0, without an error. The low half of -2 is FE FF FF FF, which
  // reads back as -2.
  const int64_t big = 4294967296, negative = -2;
  KVOwned bigNumber(KVNumberCreate(nullptr, kKVNumberSInt64Type, &big));
  KVOwned negativeNumber(KVNumberCreate(nullptr, kKVNumberSInt64Type, &negative));
  // C3 A9 is the UTF-8 form of U+00E9, a single UTF-16 unit in the stored text. Six characters and
  // the ending NUL make 14 bytes.
  KVOwned text(KVStringCreateWithCString(nullptr, "caf\xC3\xA9/x", kKVStringEncodingUTF8));
  struct Case {
    const char *key;
    const char16_t *name;
    KVTypeRef value;
    DWORD type;
    Bytes data;
  };
  const Case cases[] = {
      {"true", u"true", kKVBooleanTrue, REG_BINARY, {1}},
      {"false", u"false", kKVBooleanFalse, REG_BINARY, {0}},
      {"big", u"big", bigNumber.get(), REG_DWORD, {0, 0, 0, 0}},
      {"negative", u"negative", negativeNumber.get(), REG_DWORD, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"text", u"text", text.get(), REG_SZ, {'c', 0, 'a', 0, 'f', 0, 0xE9, 0, '/', 0, 'x', 0, 0, 0}},
  };
  for (const Case &c : cases) {
    KVOwned key(KVStringCreateWithCString(nullptr, c.key, kKVStringEncodingUTF8));
    ASSERT_EQ(Prefs_SetAppValue(static_cast<KVStringRef>(key.get()), c.value, kDomain), 0) << c.key;
    EXPECT_EQ(Raw(c.name), std::make_pair(c.type, c.data)) << c.key;
  }

  KVOwned readTrue(Prefs_CopyAppValue(KVSTR("true"), kDomain));
  // Compared by pointer, not with KVEqual: the stored byte 1 has to come back as the shared
  // kKVBooleanTrue object itself.
  EXPECT_EQ(readTrue.get(), kKVBooleanTrue);
  KVOwned readBig(Prefs_CopyAppValue(KVSTR("big"), kDomain));
  // Starts at -1 so that the 0 expected below must come from the call.
  int64_t value = -1;
  ASSERT_TRUE(KVNumberGetValue(readBig.get(), kKVNumberSInt64Type, &value));
  EXPECT_EQ(value, 0);
  EXPECT_EQ(Prefs_GetAppIntegerValue(KVSTR("negative"), kDomain, nullptr), -2);
  KVOwned readText(Prefs_CopyAppValue(KVSTR("text"), kDomain));
  EXPECT_TRUE(KVEqual(readText.get(), text.get()));
}

TEST_F(Prefs, CollectionsAreStoredAsKVB0) {
  KVOwned dictionary(KVDictionaryCreateStandard());
  KVOwned list(KVArrayCreateStandard());
  KVArrayAppendValue(list.get(), KVSTR("00:11:22:33:44:55"));
  KVDictionarySetValue(dictionary.get(), KVSTR("stations"), list.get());
  KVDictionarySetValue(dictionary.get(), KVSTR("on"), kKVBooleanTrue);
  ASSERT_EQ(Prefs_SetAppValue(KVSTR("config"), dictionary.get(), kDomain), 0);

  auto [type, data] = Raw(u"config");
  EXPECT_EQ(type, REG_BINARY);
  // Stops the test when there are fewer than 4 bytes, as data.begin() + 4 on the next line would
  // then run past the end.
  ASSERT_GE(data.size(), 4u);
  EXPECT_EQ(std::string(data.begin(), data.begin() + 4), "KVB0");
  KVOwned read(Prefs_CopyAppValue(KVSTR("config"), kDomain));
  EXPECT_TRUE(KVEqual(read.get(), dictionary.get()));

  // A date makes the same round trip. A leap day two seconds before midnight would show a slip in
  // the day count or the time.
  KVOwned date(KVDateCreate(nullptr, 2024, 2, 29, 23, 59, 58));
  ASSERT_EQ(Prefs_SetAppValue(KVSTR("date"), date.get(), kDomain), 0);
  KVOwned readDate(Prefs_CopyAppValue(KVSTR("date"), kDomain));
  EXPECT_TRUE(KVEqual(readDate.get(), date.get()));
}

TEST_F(Prefs, StoredValuesReadByTypeAndSize) {
  KVOwned dictionary(KVDictionaryCreateStandard());
  KVDictionarySetValue(dictionary.get(), KVSTR("a"), KVSTR("b"));
  const Bytes document = Document(dictionary.get());
  KVOwned twoBytes(KVDataCreate(nullptr, "\x01\x02", 2));
  KVOwned shortDword(KVDataCreate(nullptr, "\x01\x02", 2));
  // The explicit length keeps the bytes after the first NUL. REG_EXPAND_SZ isn't read as a string,
  // so the same four bytes are expected back as data.
  KVOwned notADocument(KVDataCreate(nullptr, "a\0b\0", 4));
  // Expected for two REG_SZ rows: in one a NUL unit ends the text early, in the other the lone
  // byte 'b' makes no full UTF-16 unit and is dropped.
  KVOwned cut(KVStringCreateWithCString(nullptr, "a", kKVStringEncodingUTF8));
  struct Case {
    const char16_t *name;
    DWORD type;
    Bytes data;
    KVTypeRef expected;
  };
  // Size and content count as well as the type. One binary byte reads as a boolean, two as data; a
  // document is recognized even under REG_DWORD, while a REG_DWORD of two bytes falls back to
  // data.
  const Case cases[] = {
      {u"two", REG_BINARY, {1, 2}, twoBytes.get()},
      {u"nonzero", REG_BINARY, {7}, kKVBooleanTrue},
      {u"document", REG_BINARY, document, dictionary.get()},
      {u"dword document", REG_DWORD, document, dictionary.get()},
      {u"short dword", REG_DWORD, {1, 2}, shortDword.get()},
      {u"expand", REG_EXPAND_SZ, {'a', 0, 'b', 0}, notADocument.get()},
      {u"nul inside", REG_SZ, {'a', 0, 0, 0, 'b', 0}, cut.get()},
      {u"odd", REG_SZ, {'a', 0, 'b'}, cut.get()},
      {u"empty", REG_BINARY, {}, nullptr},
  };
  for (const Case &c : cases) {
    SetRaw(c.name, c.type, c.data);
    // Narrows each UTF-16 unit to one char, which works because the names in the table are ASCII.
    std::string name(c.name, c.name + std::u16string_view(c.name).size());
    KVOwned key(KVStringCreateWithCString(nullptr, name.c_str(), kKVStringEncodingUTF8));
    KVOwned read(Prefs_CopyAppValue(static_cast<KVStringRef>(key.get()), kDomain));
    if (c.expected) {
      EXPECT_TRUE(KVEqual(read.get(), c.expected)) << name;
    } else {
      EXPECT_EQ(read.get(), nullptr) << name;
    }
  }
}

TEST_F(Prefs, TypedGetters) {
  ASSERT_EQ(Prefs_SetAppIntegerValue(KVSTR("count"), -7, kDomain), 0);
  ASSERT_EQ(Prefs_SetAppValue(KVSTR("digits"), KVSTR("123"), kDomain), 0);
  ASSERT_EQ(Prefs_SetAppValue(KVSTR("flag"), kKVBooleanTrue, kDomain), 0);
  struct Case {
    const char *key;
    bool booleanValid, boolean, integerValid;
    int32_t integer;
  };
  // The getters don't convert between kinds: -7 isn't a boolean, the text "123" isn't an integer
  // and true isn't 1. A wrong kind gives false or 0 with the flag cleared, just as a missing key
  // does.
  const Case cases[] = {
      {"count", false, false, true, -7},
      {"digits", false, false, false, 0},
      {"flag", true, true, false, 0},
      {"missing", false, false, false, 0},
  };
  for (const Case &c : cases) {
    KVOwned key(KVStringCreateWithCString(nullptr, c.key, kKVStringEncodingUTF8));
    auto *name = static_cast<KVStringRef>(key.get());
    // Starts as the opposite of the expected flag, so a getter that leaves it alone fails the
    // check.
    bool valid = !c.booleanValid;
    EXPECT_EQ(Prefs_GetAppBooleanValue(name, kDomain, &valid), c.boolean) << c.key;
    EXPECT_EQ(valid, c.booleanValid) << c.key;
    valid = !c.integerValid;
    EXPECT_EQ(Prefs_GetAppIntegerValue(name, kDomain, &valid), c.integer) << c.key;
    EXPECT_EQ(valid, c.integerValid) << c.key;
  }
  EXPECT_TRUE(Prefs_AppSynchronize(kDomain));
}

TEST_F(Prefs, ADomainNeverWrittenReadsNullAndStaysAbsent) {
  EXPECT_EQ(Prefs_CopyAppValue(KVSTR("LogUtils.config"), kKVPreferencesCurrentApplication), nullptr);
  bool valid = true;
  EXPECT_FALSE(Prefs_GetAppBooleanValue(KVSTR("x"), kDomain, &valid));
  EXPECT_FALSE(valid);
  // Reading must not create anything. This has to be checked before the first write below.
  EXPECT_FALSE(std::filesystem::exists(folders.registry()));

  // Another domain's values stay in that domain.
  ASSERT_EQ(Prefs_SetAppIntegerValue(KVSTR("x"), 1, KVSTR("com.corva/other")), 0);
  // Only a backslash parts registry keys, so the '/' stays inside one key name. The integer 1 is
  // stored low byte first.
  EXPECT_EQ(Raw(u"x", u"Software\\Corva Inc.\\Preferences\\com.corva/other").second, (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(Prefs_CopyAppValue(KVSTR("x"), kDomain), nullptr);
  HKEY key;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kDomainKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(KVStringGetCStringPtr(kKVPreferencesCurrentApplication, kKVStringEncodingUTF8),
               "CurrentApplication");
}

TEST_F(Prefs, Refusals) {
  EXPECT_EQ(Prefs_SetAppValue(KVSTR("k"), nullptr, kDomain), kUnsupportedErr);
  CountedObject *counted = CreateCounted(1);
  EXPECT_EQ(Prefs_SetAppValue(KVSTR("k"), counted, kDomain), kUnsupportedErr);
  KVRelease(counted);
  // The byte FF never occurs in UTF-8. The string is refused with the same code as a key and as a
  // value.
  KVOwned bad(KVStringCreateWithBytes(nullptr, "\xFF", 1, kKVStringEncodingUTF8, false));
  EXPECT_EQ(Prefs_SetAppValue(static_cast<KVStringRef>(bad.get()), kKVBooleanTrue, kDomain), 22);
  EXPECT_EQ(Prefs_SetAppValue(KVSTR("k"), bad.get(), kDomain), 22);
  EXPECT_EQ(Prefs_SetAppValue(KVSTR("k"), kKVBooleanTrue, KVSTR("")),
            static_cast<int32_t>(ERROR_BAD_PATHNAME));
  // Type 0 shows that none of the refused calls left a value named k in kDomain.
  EXPECT_EQ(Raw(u"k").first, 0u);
}

}  // namespace
