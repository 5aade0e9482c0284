/*
 * Checks a password store that lives in one binary registry value of the current user: an array of
 * dictionaries, each with a class, attributes and a sealed password. Adding an item writes the
 * value; a search is stepped through with NextMatch until kRangeErr, and the items it hands out
 * can be read or deleted. The helpers wrap these calls, while Raw and SetRaw go around the store
 * to look at or plant the bytes themselves. Items, arrays and searches come back as references the
 * caller must release, mostly through KVOwned.
 */
#include "core/stores/password_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_owned.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_user_folders.h"

namespace {

using four_char_codes::C;

using Bytes = std::vector<BYTE>;

constexpr uint32_t kGenp = C("genp");
constexpr uint32_t kAcct = C("acct");
constexpr uint32_t kSvce = C("svce");
constexpr char16_t kStoreKey[] = u"Software\\Corva Inc.\\Hushcases";

// Attributes over texts that outlive the list.
struct Attributes {
  // The list points into this vector, so a copy of the struct would still refer to the original's
  // storage; the helpers take it by reference.
  std::vector<PasswordStoreAttribute> items;
  PasswordStoreAttributeList list{};
  Attributes(std::initializer_list<std::pair<uint32_t, const char *>> pairs) {
    for (const auto &[tag, text] : pairs) {
      items.push_back({tag, static_cast<uint32_t>(strlen(text)), const_cast<char *>(text)});
    }
    // Set after the loop, because adding items can move the vector's storage.
    list = {static_cast<uint32_t>(items.size()), items.data()};
  }
};

// An item asked for comes back as a reference the caller must release; without the pointer there
// is nothing to release.
int32_t Add(uint32_t itemClass, const Attributes &attributes, const std::string &secret,
            KVDictionaryRef *item = nullptr) {
  return PasswordStore_AddItem(itemClass, &attributes.list, static_cast<uint32_t>(secret.size()),
                               secret.data(), nullptr, nullptr, item);
}

// The items found, in order.
std::vector<std::unique_ptr<KVOwned>> FindAll(uint32_t itemClass, const Attributes &attributes) {
  KVDictionaryRef search = nullptr;
  EXPECT_EQ(PasswordStore_FindItems(nullptr, itemClass, &attributes.list, &search), 0);
  std::vector<std::unique_ptr<KVOwned>> found;
  KVDictionaryRef item = nullptr;
  while (PasswordStore_NextMatch(search, &item) == 0) found.push_back(std::make_unique<KVOwned>(item));
  EXPECT_EQ(PasswordStore_NextMatch(search, &item), kRangeErr);  // and again
  // The matches are owned separately and outlive the search.
  KVRelease(search);
  return found;
}

size_t CountFound(uint32_t itemClass, const Attributes &attributes) {
  return FindAll(itemClass, attributes).size();
}

// A missing key or value gives type 0 and no bytes. That cannot be mistaken for a stored value
// here, as the store and SetRaw write REG_BINARY.
std::pair<DWORD, Bytes> Raw(const char16_t *name) {
  HKEY key;
  std::pair<DWORD, Bytes> value{0, {}};
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kStoreKey, 0, KEY_READ, &key)) return value;
  if (RegReadValue(key, name, &value.first, &value.second)) value.first = 0;
  RegCloseKey(key);
  return value;
}

// Creates the key if needed, so a test can plant a value before the store has written one.
void SetRaw(const Bytes &data) {
  HKEY key;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, kStoreKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      0);
  ASSERT_EQ(RegSetValueExW(key, u"default", 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size())), 0);
  RegCloseKey(key);
}

// An entry that is not data gives no bytes, which fails a comparison with the expected ones
// instead of reading a wrong type.
Bytes DataBytes(KVTypeRef dictionary, const char *key) {
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  KVTypeRef data = KVDictionaryGetValue(dictionary, name.get());
  if (!KVIsData(data)) return {};
  return Bytes(KVDataGetBytePtr(data), KVDataGetBytePtr(data) + KVDataGetLength(data));
}

// The folders object is built anew for each test, and the tests count on starting with an empty
// store.
class PasswordStore : public ::testing::Test {
 protected:
  TempUserFolders folders;
};

TEST_F(PasswordStore, AddedItemsAreFoundByClassAndAttributes) {
  KVDictionaryRef added = nullptr;
  ASSERT_EQ(Add(kGenp, {{kAcct, "00:11:22:33:44:55"}, {kSvce, "Wendock"}}, "walnut", &added), 0);
  KVOwned owned(added);

  // The stored value: one item, class little-endian, attribute keys
  // most significant character first, the password sealed.
  auto [type, raw] = Raw(u"default");
  EXPECT_EQ(type, REG_BINARY);
  KVArrayRef items = nullptr;
  ASSERT_EQ(PasswordStore_LoadItems(&items), 0);
  KVOwned ownedItems(items);
  ASSERT_EQ(KVArrayGetCount(items), 1);
  KVTypeRef stored = KVArrayGetValueAtIndex(items, 0);
  EXPECT_TRUE(KVEqual(stored, added));
  EXPECT_EQ(DataBytes(stored, "class"), (Bytes{'p', 'n', 'e', 'g'}));
  EXPECT_EQ(DataBytes(stored, "acct"),
            (Bytes{'0', '0', ':', '1', '1', ':', '2', '2', ':', '3', '3', ':', '4', '4', ':', '5', '5'}));
  // The class, two attributes and the password.
  EXPECT_EQ(KVDictionaryGetCount(stored), 4);
  const Bytes sealed = DataBytes(stored, "password");
  EXPECT_GT(sealed.size(), 6u);
  EXPECT_EQ(std::search(raw.begin(), raw.end(), std::begin("walnut"), std::end("walnut") - 1), raw.end());

  EXPECT_EQ(CountFound(kGenp, {{kAcct, "00:11:22:33:44:55"}}), 1u);
  // Attributes narrow the search, so an empty list matches the whole class.
  EXPECT_EQ(CountFound(kGenp, {}), 1u);
  EXPECT_EQ(CountFound(kGenp, {{kAcct, "00:11:22:33:44:5"}}), 0u);  // another length
  EXPECT_EQ(CountFound(kGenp, {{kAcct, "00:11:22:33:44:56"}}), 0u);
  EXPECT_EQ(CountFound(C("inet"), {}), 0u);
  EXPECT_EQ(CountFound(kGenp, {{C("desc"), ""}}), 0u);  // absent, not empty
}

TEST_F(PasswordStore, ReadItemGivesAttributesClassAndSecret) {
  KVDictionaryRef item = nullptr;
  ASSERT_EQ(Add(kGenp, {{kAcct, "acct-1"}, {kSvce, ""}}, "walnut", &item), 0);
  KVOwned owned(item);

  // The lengths start wrong on purpose: the empty attribute must come back with length 0 and null
  // data, not with an untouched 99.
  PasswordStoreAttribute wanted[2] = {{kAcct, 99, nullptr}, {kSvce, 99, nullptr}};
  PasswordStoreAttributeList list{2, wanted};
  uint32_t itemClass = 0, length = 0;
  void *secret = nullptr;
  ASSERT_EQ(PasswordStore_ReadItem(item, &itemClass, &list, &length, &secret), 0);
  EXPECT_EQ(itemClass, kGenp);
  EXPECT_EQ(std::string(static_cast<char *>(wanted[0].data), wanted[0].length), "acct-1");
  EXPECT_EQ(wanted[1].length, 0u);
  EXPECT_EQ(wanted[1].data, nullptr);
  EXPECT_EQ(std::string(static_cast<char *>(secret), length), "walnut");
  // Releases the attribute copies along with the secret and clears the list's pointers to them.
  PasswordStore_FreeItemData(&list, secret);
  EXPECT_EQ(wanted[0].data, nullptr);

  length = 0;
  // The length can be had alone: 6 for walnut, with no copy to free.
  ASSERT_EQ(PasswordStore_ReadItem(item, nullptr, nullptr, &length, nullptr), 0);
  EXPECT_EQ(length, 6u);

  // A secret sealed under another user's key does not open.
  {
    // Switches to another user's folders, and so to another key, until the end of the block. The
    // item itself is in memory and still readable; only its secret depends on the key, which is
    // why reading just the class succeeds.
    TempUserFolders other;
    EXPECT_EQ(PasswordStore_ReadItem(item, nullptr, nullptr, &length, nullptr), 13);
    EXPECT_EQ(PasswordStore_ReadItem(item, &itemClass, nullptr, nullptr, nullptr), 0);
  }
}

TEST_F(PasswordStore, ReadItemFailuresLeaveNothingAllocated) {
  // An item built by hand to fail in several ways: a class of 3 bytes where 4 are needed, a usable
  // account, a service that is text instead of data, and no password yet.
  KVOwned item(KVDictionaryCreateStandard());
  KVOwned threeBytes(KVDataCreate(nullptr, "pne", 3));
  KVOwned account(KVDataCreate(nullptr, "acct-1", 6));
  KVDictionarySetValue(item.get(), KVSTR("class"), threeBytes.get());
  KVDictionarySetValue(item.get(), KVSTR("acct"), account.get());
  KVDictionarySetValue(item.get(), KVSTR("svce"), KVSTR("not data"));
  auto *dictionary = static_cast<KVDictionaryRef>(item.get());

  uint32_t itemClass = 0, length = 0;
  PasswordStoreAttribute one[1] = {{kAcct, 0, nullptr}};
  PasswordStoreAttributeList list{1, one};
  EXPECT_EQ(PasswordStore_ReadItem(dictionary, &itemClass, &list, nullptr, nullptr), kSizeErr);
  EXPECT_EQ(one[0].data, nullptr);  // the copy made was freed

  // One bad attribute fails the whole read, and the copy already made for the good one must not be
  // left to the caller.
  PasswordStoreAttribute two[2] = {{kAcct, 0, nullptr}, {C("desc"), 0, nullptr}};
  list = {2, two};
  EXPECT_EQ(PasswordStore_ReadItem(dictionary, nullptr, &list, nullptr, nullptr), kNotFoundErr);
  EXPECT_EQ(two[0].data, nullptr);
  two[1].tag = kSvce;
  EXPECT_EQ(PasswordStore_ReadItem(dictionary, nullptr, &list, nullptr, nullptr), kTypeErr);
  EXPECT_EQ(PasswordStore_ReadItem(dictionary, nullptr, nullptr, &length, nullptr), kNotFoundErr);
  KVDictionarySetValue(item.get(), KVSTR("password"), KVSTR("text"));
  EXPECT_EQ(PasswordStore_ReadItem(dictionary, nullptr, nullptr, &length, nullptr), kTypeErr);
  KVDictionarySetValue(item.get(), KVSTR("password"), account.get());
  EXPECT_EQ(PasswordStore_ReadItem(dictionary, nullptr, nullptr, &length, nullptr), 13);  // not a sealed blob
  // The password entry is still no sealed blob, but with neither length nor secret wanted the
  // missing class is what gets reported.
  KVDictionaryRemoveValue(item.get(), KVSTR("class"));
  EXPECT_EQ(PasswordStore_ReadItem(dictionary, &itemClass, nullptr, nullptr, nullptr), kNotFoundErr);
}

// Two items share class and account and differ only in the secret. Deleting the second match must
// remove secret 3 and leave 1 and 2; a delete that went by attributes alone could take the first
// and leave 2 and 3.
TEST_F(PasswordStore, DeleteRemovesExactlyTheItem) {
  ASSERT_EQ(Add(kGenp, {{kAcct, "a"}}, "1"), 0);
  ASSERT_EQ(Add(kGenp, {{kAcct, "b"}}, "2"), 0);
  ASSERT_EQ(Add(kGenp, {{kAcct, "a"}}, "3"), 0);
  std::vector<std::unique_ptr<KVOwned>> found = FindAll(kGenp, {{kAcct, "a"}});
  ASSERT_EQ(found.size(), 2u);
  auto *second = static_cast<KVDictionaryRef>(found[1]->get());
  EXPECT_EQ(PasswordStore_DeleteItem(second), 0);
  // The twin that is still stored must not be taken for the deleted item.
  EXPECT_EQ(PasswordStore_DeleteItem(second), kNotFoundErr);

  found = FindAll(kGenp, {});
  ASSERT_EQ(found.size(), 2u);
  std::string secrets;
  for (const auto &owned : found) {
    uint32_t length = 0;
    void *secret = nullptr;
    ASSERT_EQ(PasswordStore_ReadItem(static_cast<KVDictionaryRef>(owned->get()), nullptr, nullptr, &length,
                                     &secret),
              0);
    secrets.append(static_cast<char *>(secret), length);
    PasswordStore_FreeItemData(nullptr, secret);
  }
  EXPECT_EQ(secrets, "12");
}

TEST_F(PasswordStore, ADamagedStoreIsKeptAsideBeforeANewOne) {
  KVArrayRef items = nullptr;
  // A store not yet written is an error when loading, but simply no matches when searching.
  EXPECT_EQ(PasswordStore_LoadItems(&items), static_cast<int32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(CountFound(kGenp, {}), 0u);

  const Bytes garbage = {'n', 'o', 't', ' ', 'K', 'V', 'B', '0'};
  // These bytes do not parse: loading fails, searching finds nothing, and adding first puts the
  // bytes into a numbered value beside the store.
  SetRaw(garbage);
  EXPECT_LT(PasswordStore_LoadItems(&items), 0);
  EXPECT_EQ(CountFound(kGenp, {}), 0u);
  KVDictionaryRef item = nullptr;
  ASSERT_EQ(Add(kGenp, {{kAcct, "a"}}, "1", &item), 0);
  KVOwned owned(item);
  EXPECT_EQ(Raw(u"default.damaged-1"), std::make_pair(REG_BINARY, garbage));
  EXPECT_EQ(PasswordStore_DeleteItem(item), 0);
  EXPECT_EQ(PasswordStore_DeleteItem(item), kNotFoundErr);  // an empty array is left

  // A document whose root is no array.
  KVDataRef document = nullptr;
  // Well-formed this time, but with a text at the root. Deleting reports the wrong type and leaves
  // the value alone; adding sets it aside under the next number, so the first damaged value
  // survives.
  ASSERT_EQ(KVBinaryWrite(nullptr, KVSTR("text"), &document), 0);
  const Bytes text(KVDataGetBytePtr(document), KVDataGetBytePtr(document) + KVDataGetLength(document));
  KVRelease(document);
  SetRaw(text);
  EXPECT_EQ(PasswordStore_LoadItems(&items), kTypeErr);
  EXPECT_EQ(PasswordStore_DeleteItem(item), kTypeErr);  // deleting writes nothing
  EXPECT_EQ(Raw(u"default").second, text);
  ASSERT_EQ(Add(kGenp, {}, "2"), 0);
  EXPECT_EQ(Raw(u"default.damaged-1").second, garbage);
  EXPECT_EQ(Raw(u"default.damaged-2").second, text);

  // An empty value holds nothing worth keeping, so no third copy appears; type 0 is how Raw
  // reports an absent value.
  SetRaw({});
  EXPECT_EQ(PasswordStore_LoadItems(&items), kNotFoundErr);
  ASSERT_EQ(Add(kGenp, {}, "3"), 0);  // an empty value is no damage
  EXPECT_EQ(Raw(u"default.damaged-3").first, 0u);
  EXPECT_EQ(CountFound(kGenp, {}), 1u);
}

TEST_F(PasswordStore, Refusals) {
  // Serves as an arbitrary non-null pointer: the arguments it is passed for are accepted only as
  // null.
  int reference = 0;
  EXPECT_EQ(PasswordStore_AddItem(kGenp, nullptr, 1, "x", &reference, nullptr, nullptr), kUnsupportedErr);
  EXPECT_EQ(PasswordStore_AddItem(kGenp, nullptr, 1, "x", nullptr, &reference, nullptr), kUnsupportedErr);
  EXPECT_EQ(PasswordStore_AddItem(kGenp, nullptr, 1, nullptr, nullptr, nullptr, nullptr), kParamErr);
  // Claims one attribute but has no array.
  PasswordStoreAttributeList missing{1, nullptr};
  EXPECT_EQ(PasswordStore_AddItem(kGenp, &missing, 1, "x", nullptr, nullptr, nullptr), kParamErr);
  KVDictionaryRef search = nullptr;
  EXPECT_EQ(PasswordStore_FindItems(&reference, kGenp, nullptr, &search), kUnsupportedErr);
  // The refused adds above must not have written a store.
  EXPECT_EQ(Raw(u"default").first, 0u);

  // A search is itself a dictionary, with its matches and its position as entries. One that lacks
  // them, or has text in their place, must be refused instead of being stepped through.
  KVOwned bad(KVDictionaryCreateStandard());
  KVDictionaryRef item = nullptr;
  EXPECT_EQ(PasswordStore_NextMatch(static_cast<KVDictionaryRef>(bad.get()), &item), kNotFoundErr);
  KVDictionarySetValue(bad.get(), KVSTR("index"), KVSTR("0"));
  KVDictionarySetValue(bad.get(), KVSTR("matches"), KVSTR("0"));
  EXPECT_EQ(PasswordStore_NextMatch(static_cast<KVDictionaryRef>(bad.get()), &item), kTypeErr);
}

}  // namespace
