// Programs that change the stores at the same moment lose nothing: each
// child process stands for one program.
#include <gtest/gtest.h>

#include <string>

#include "core/base/four_char_code.h"
#include "core/stores/password_store.h"
#include "core/stores/prefs.h"
#include "tests/support/temp_user_folders.h"

namespace {

using four_char_codes::C;

constexpr int kPrograms = 4;
constexpr int kRounds = 12;
constexpr uint32_t kGenp = C("genp");
constexpr uint32_t kAcct = C("acct");

KVStringRef const kDomain = KVSTR("com.corva.wendock.agent");

// Gives each pair its own text, such as "2-11", so the programs don't collide and the parent can
// build the same names again to look for them.
std::string Name(int program, int round) {
  return std::to_string(program) + "-" + std::to_string(round);
}

// Runs in a child process, so it reports failure through its result; a googletest check that
// failed there would not reach the parent.
bool ChangeStores(int program) {
  for (int round = 0; round < kRounds; round++) {
    const std::string name = Name(program, round);
    // The attribute points into name, which therefore has to outlive the call. The cast is there
    // to fit the char * field.
    PasswordStoreAttribute attribute{kAcct, static_cast<uint32_t>(name.size()),
                                     const_cast<char *>(name.data())};
    PasswordStoreAttributeList list{1, &attribute};
    if (PasswordStore_AddItem(kGenp, &list, 6, "walnut", nullptr, nullptr, nullptr) != 0) return false;
    KVStringRef key = KVStringCreateWithCString(nullptr, name.c_str(), kKVStringEncodingUTF8);
    // Unique as long as round stays below 100: program 3 in round 11 stores 311.
    int32_t err = Prefs_SetAppIntegerValue(key, program * 100 + round, kDomain);
    // Released before err is checked, so both ways out drop the reference.
    KVRelease(key);
    if (err) return false;
  }
  return true;
}

TEST(Stores, ProgramsAddingAtOnceLoseNothing) {
  TempUserFolders folders;
  ASSERT_EQ(RunInChildren(kPrograms, ChangeStores), kPrograms);

  KVArrayRef items = nullptr;
  ASSERT_EQ(PasswordStore_LoadItems(&items), 0);
  // 4 programs with 12 rounds make 48 items. A wrong total shows lost or doubled items, and the
  // lookups below tell which names are missing.
  EXPECT_EQ(KVArrayGetCount(items), kPrograms * kRounds);
  KVRelease(items);
  for (int program = 0; program < kPrograms; program++) {
    for (int round = 0; round < kRounds; round++) {
      const std::string name = Name(program, round);
      PasswordStoreAttribute attribute{kAcct, static_cast<uint32_t>(name.size()),
                                       const_cast<char *>(name.data())};
      PasswordStoreAttributeList list{1, &attribute};
      KVDictionaryRef search = nullptr, item = nullptr;
      ASSERT_EQ(PasswordStore_FindItems(nullptr, kGenp, &list, &search), 0);
      EXPECT_EQ(PasswordStore_NextMatch(search, &item), 0) << name;
      KVRelease(item);
      KVRelease(search);

      // The integer must match too, as a value from another program or round would differ.
      KVStringRef key = KVStringCreateWithCString(nullptr, name.c_str(), kKVStringEncodingUTF8);
      bool valid = false;
      EXPECT_EQ(Prefs_GetAppIntegerValue(key, kDomain, &valid), program * 100 + round);
      EXPECT_TRUE(valid) << name;
      KVRelease(key);
    }
  }
}

}  // namespace
