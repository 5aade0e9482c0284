// Disk passwords in the password store and the credentials of a run.
#include "agent/disks/disk_passwords.h"

#include <gtest/gtest.h>

#include <string>

#include "agent/app/agent_app.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_owned.h"
#include "core/stores/password_store.h"
#include "tests/agent/disks/disk_fixture.h"

namespace {

// Stores, finds and deletes disk passwords, and fills a ConnectContext with credentials from the
// password store or from this run. The fixture's two disks show that one disk's credentials never
// stand in for the other's. Store and Found wrap the calls under test and turn their outcome into
// an error number or a short text that can be compared in one line, where a missing string reads
// "<null>". A context has to name its disk before any credentials can be looked up or kept for it.
std::string Utf8(KVTypeRef string) {
  const char *text = string ? KVStringGetCStringPtr(string, kKVStringEncodingUTF8) : nullptr;
  return text ? text : "<null>";
}

// The caller owns the result. The tests hand it to a ConnectContext and finish with
// ConnectContext_Clear.
KVStringRef NewString(const char *text) {
  return KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8);
}

class DiskPasswordsTest : public DiskTest {
 protected:
  void SetUp() override {
    // The base fixture has to come first: it sets up the private user folders and the session
    // dictionaries that these tests write to.
    DiskTest::SetUp();
    // The two records share the volume's name but differ in MAC, host name and address.
    disk_.reset(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5"}));
    other_.reset(NewDiskRecord(2, "cellar.local.", {{"Music", 0x6, true}}, {"192.0.2.6"}));
  }

  int32_t Store(KVTypeRef disk, const char *user, const char *password) {
    ConnectContext context;
    context.disk = disk;
    context.userName = NewString(user);
    context.password = NewString(password);
    int32_t error = StoreDiskPassword(&context);
    ConnectContext_Clear(&context);
    return error;
  }

  // Gives "user password", such as "bert other", or the error number as text. Both strings belong
  // to the caller of the lookup and are released here.
  std::string Found(KVTypeRef disk) {
    KVStringRef user = nullptr;
    KVStringRef password = nullptr;
    int32_t error = FindStoredDiskPassword(disk, &user, &password);
    if (error != kNoErr) return std::to_string(error);
    std::string found = Utf8(user) + " " + Utf8(password);
    KVRelease(user);
    KVRelease(password);
    return found;
  }

  // A store that can't be loaded counts as 0 items, the same as an empty one.
  int StoredItems() {
    KVArrayRef items = nullptr;
    if (PasswordStore_LoadItems(&items) != kNoErr) return 0;
    int count = KVArrayGetCount(items);
    KVRelease(items);
    return count;
  }

  KVOwned disk_;
  KVOwned other_;
};

TEST_F(DiskPasswordsTest, StoringReplacesAndNonASCIIRoundTrips) {
  EXPECT_EQ(Found(disk_.get()), std::to_string(kNotFoundErr));
  ASSERT_EQ(Store(disk_.get(), "anna", "first"), kNoErr);
  ASSERT_EQ(Store(other_.get(), "bert", "other"), kNoErr);
  // The user name changes along with the password, yet the item for this disk is replaced: three
  // stores leave two items.
  ASSERT_EQ(Store(disk_.get(), "Jörg Ünal", "pässwörd 🔑"), kNoErr);
  EXPECT_EQ(Found(disk_.get()), "Jörg Ünal pässwörd 🔑");
  EXPECT_EQ(Found(other_.get()), "bert other");
  EXPECT_EQ(StoredItems(), 2);

  ConnectContext context;
  context.disk = disk_.get();
  EXPECT_EQ(DeleteStoredDiskPasswords(&context), kNoErr);
  EXPECT_EQ(Found(disk_.get()), std::to_string(kNotFoundErr));
  EXPECT_EQ(Found(other_.get()), "bert other");
}

TEST_F(DiskPasswordsTest, AnItemWithoutAccountIsATypeError) {
  // The service is the MAC of disk_ as text and the description is the one disk passwords use, so
  // the lookup does match this item. What it lacks is an account, which gives a type error and not
  // "not found".
  std::string service = "00:11:22:33:44:01";
  KVOwned descriptionString(DiskPasswordDescription());
  std::string description = KVStringGetCStringPtr(descriptionString.get(), kKVStringEncodingUTF8);
  // The attributes only point into the two strings above, which have to live until the item has
  // been added.
  PasswordStoreAttribute attributes[] = {
      {four_char_codes::C("svce"), uint32_t(service.size()), service.data()},
      {four_char_codes::C("desc"), uint32_t(description.size()), description.data()},
  };
  PasswordStoreAttributeList list{2, attributes};
  ASSERT_EQ(PasswordStore_AddItem(four_char_codes::C("genp"), &list, 2, "pw", nullptr, nullptr, nullptr), kNoErr);
  EXPECT_EQ(Found(disk_.get()), std::to_string(kTypeErr));
}

TEST_F(DiskPasswordsTest, TheContextIsFilledFromTheStoreThenFromThisRun) {
  ConnectContext context;
  context.disk = disk_.get();
  // Neither the store nor this run knows the disk yet, so there is no name to give.
  EXPECT_EQ(GetDiskUserName(&context), nullptr);

  // Typed in this run.
  context.userName = NewString("typed");
  context.password = NewString("secret");
  ASSERT_EQ(RememberDiskCredentials(&context), kNoErr);
  // Clearing drops the credentials but leaves the disk set, so the next two calls can fill the
  // same context again.
  ConnectContext_Clear(&context);
  EXPECT_EQ(Utf8(GetDiskPassword(&context)), "secret");
  EXPECT_EQ(Utf8(GetDiskUserName(&context)), "typed");
  ConnectContext_Clear(&context);

  // The store comes first.
  ASSERT_EQ(Store(disk_.get(), "stored", "kept"), kNoErr);
  // This run still remembers "typed", so the answer shows that a stored password takes precedence
  // over it.
  EXPECT_EQ(Utf8(GetDiskUserName(&context)), "stored");
  EXPECT_EQ(Utf8(GetDiskPassword(&context)), "kept");
  ConnectContext_Clear(&context);

  // What the context holds stays.
  context.userName = NewString("given");
  context.password = NewString("given pw");
  // The store holds "stored" for this disk, but a name already in the context is not replaced.
  EXPECT_EQ(Utf8(GetDiskUserName(&context)), "given");
  ConnectContext_Clear(&context);
}

TEST_F(DiskPasswordsTest, WithoutDiskUserOrPasswordNothingIsKept) {
  ConnectContext context;
  EXPECT_EQ(StoreDiskPassword(&context), kParamErr);
  EXPECT_EQ(RememberDiskCredentials(&context), kParamErr);
  context.disk = disk_.get();
  context.userName = NewString("anna");
  // A disk and a user without a password are not enough, neither to store nor to remember.
  EXPECT_EQ(StoreDiskPassword(&context), kParamErr);
  EXPECT_EQ(RememberDiskCredentials(&context), kParamErr);
  EXPECT_EQ(StoreDiskPassword(nullptr), kParamErr);
  ConnectContext_Clear(&context);
  // None of the refused calls left a partial item behind.
  EXPECT_EQ(StoredItems(), 0);
}

}  // namespace
