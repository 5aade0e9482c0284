/*
 * Tests a registry kept in text files, one for each root key, through the Windows-style Reg
 * functions. Keys and values are written by one handle and read back through another, or compared
 * with the text of the file itself. Changes normally reach the file at once; between
 * RegBeginHiveChanges and RegEndHiveChanges they stay with the calling thread until the end. The
 * hive lock belongs to a thread and counts how often it was taken, so each lock needs its own
 * unlock. The fixture gives each test fresh folders, and therefore an empty registry.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry_file.h"
#include "tests/support/temp_user_folders.h"

namespace {

std::vector<BYTE> Bytes(std::initializer_list<int> values) {
  std::vector<BYTE> bytes;
  for (int value : values) bytes.push_back(static_cast<BYTE>(value));
  return bytes;
}

// Closes its handle at the end of the scope. A key that was never opened stays null and is
// skipped, so tests may declare one for a call that is meant to fail.
struct Key {
  HKEY key = nullptr;
  ~Key() {
    if (key) RegCloseKey(key);
  }
};

LONG Create(HKEY root, const char16_t *path, Key *out, DWORD *disposition = nullptr) {
  return RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &out->key,
                         disposition);
}

// Asks twice: without a buffer for the size, then with one of exactly that size. An error in the
// first call, such as a missing value, is returned and leaves data untouched.
LONG Query(HKEY key, const char16_t *name, DWORD *type, std::vector<BYTE> *data) {
  DWORD size = 0;
  LONG err = RegQueryValueExW(key, name, nullptr, type, nullptr, &size);
  if (err) return err;
  data->assign(size, 0);
  return RegQueryValueExW(key, name, nullptr, type, data->data(), &size);
}

class Registry : public ::testing::Test {
 protected:
  TempUserFolders folders;
};

TEST_F(Registry, KeysAreFoundWhateverTheCaseAndKeepTheirOwn) {
  Key created, again, opened, missing;
  DWORD disposition = 0;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Corva Inc.\\Preferences", &created, &disposition), 0);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // This level was never created by name; it came into being as the parent of Preferences, so it
  // is opened and not created.
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"SOFTWARE\\corva inc.", &again, &disposition), 0);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // The path is relative to the handle, and both the handle and this name use another case than at
  // creation.
  ASSERT_EQ(RegOpenKeyExW(again.key, u"preferences", 0, KEY_READ, &opened.key), 0);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Other", 0, KEY_READ, &missing.key),
            ERROR_FILE_NOT_FOUND);

  const DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(created.key, u"Mixed Case", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&one), 4),
            0);
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_EQ(Query(opened.key, u"MIXED case", &type, &data), 0);
  EXPECT_EQ(type, REG_DWORD);
  // The number 1 is kept as its four bytes in memory, lowest first.
  EXPECT_EQ(data, Bytes({1, 0, 0, 0}));

  // Replacing a value keeps the name it was created with.
  ASSERT_EQ(RegSetValueExW(created.key, u"mixed CASE", 0, REG_BINARY, nullptr, 0), 0);
  // The file shows the first spelling of both key and value, although the last set used another. A
  // space is written as %0020 and empty data as a dash.
  const std::string text = ReadFileText(folders.registry() + "/HKEY_CURRENT_USER");
  EXPECT_NE(text.find("key Software\\Corva%0020Inc.\\Preferences\nvalue Mixed%0020Case binary -\n"),
            std::string::npos)
      << text;
}

TEST_F(Registry, ValuesAreKeptByteForByte) {
  Key key;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"software\\Corva Inc.\\Wendock", &key), 0);
  struct Case {
    const char16_t *name;
    DWORD type;
    std::vector<BYTE> data;
  };
  // Data is not checked against its type: a text may lack its end or have an odd size, and a
  // REG_DWORD may have two bytes. The last name is made of characters that have to be escaped in
  // the file.
  const std::vector<Case> cases = {
      {u"", REG_SZ, Bytes({'a', 0, 0, 0})},             // the default value
      {u"odd", REG_SZ, Bytes({'a', 0, 'b'})},           // no NUL, odd size
      {u"empty", REG_SZ, {}},                           // "URL Protocol" is written so
      {u"path", REG_EXPAND_SZ, Bytes({'%', 0, 0, 0})},  //
      {u"bin", REG_BINARY, Bytes({0, 0xFF, 0x0A, 0})},  // NULs and a newline
      {u"short", REG_DWORD, Bytes({1, 2})},             // any size is kept
      {u"@ %0041 \\ \u00E9\n", REG_DWORD, Bytes({1, 2, 3, 4})},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(RegSetValueExW(key.key, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
              0);
  }
  // A new handle reads the file again.
  Key reader;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corva Inc.\\Wendock", 0, KEY_READ, &reader.key), 0);
  for (const Case &c : cases) {
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(Query(reader.key, c.name, &type, &data), 0);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(data, c.data);
  }
  DWORD type = 0;
  std::vector<BYTE> data;
  EXPECT_EQ(Query(reader.key, nullptr, &type, &data), 0);  // null is the default value too
  EXPECT_EQ(data, cases[0].data);
}

TEST_F(Registry, QueryReportsSizesAndShortBuffers) {
  Key key;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"k", &key), 0);
  const BYTE value[] = {1, 2, 3, 4, 5};
  ASSERT_EQ(RegSetValueExW(key.key, u"v", 0, REG_BINARY, value, 5), 0);

  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key.key, u"v", nullptr, &type, nullptr, &size), 0);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(type, REG_BINARY);
  // With no place for type, data or size, the call still tells whether the value exists.
  EXPECT_EQ(RegQueryValueExW(key.key, u"v", nullptr, nullptr, nullptr, nullptr), 0);

  BYTE buffer[8] = {};
  // Four bytes are too few for five, so the call reports ERROR_MORE_DATA and sets the size to 5,
  // which the caller can use for the next try.
  size = 4;
  EXPECT_EQ(RegQueryValueExW(key.key, u"v", nullptr, nullptr, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueExW(key.key, u"v", nullptr, nullptr, buffer, &size), 0);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(buffer[4], 5);

  // Old content must be replaced, not appended to: the 9 is gone afterwards.
  std::vector<BYTE> whole = {9};
  EXPECT_EQ(RegReadValue(key.key, u"v", &type, &whole), 0);
  EXPECT_EQ(whole, Bytes({1, 2, 3, 4, 5}));
  ASSERT_EQ(RegSetValueExW(key.key, u"e", 0, REG_SZ, nullptr, 0), 0);
  EXPECT_EQ(RegReadValue(key.key, u"e", &type, &whole), 0);
  EXPECT_TRUE(whole.empty());
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(RegReadValue(key.key, u"w", &type, &whole), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(RegQueryValueExW(key.key, u"w", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // A buffer without a size is refused, as the call could not know how much fits.
  EXPECT_EQ(RegQueryValueExW(key.key, u"v", nullptr, nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, Refusals) {
  Key key, readOnly, result;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"a\\b", &key), 0);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"a", 0, KEY_READ, &readOnly.key), 0);
  const BYTE byte = 0;
  // Rights come from the way the handle was opened. The same key can be changed through a handle
  // with KEY_ALL_ACCESS.
  EXPECT_EQ(RegSetValueExW(readOnly.key, u"v", 0, REG_BINARY, &byte, 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(
      RegCreateKeyExW(readOnly.key, u"new", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &result.key, nullptr),
      ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueExW(key.key, u"v", 0, 7, &byte, 1), ERROR_INVALID_PARAMETER);
  // Null data is refused with a size of 1, whereas null with size 0 stores an empty value.
  EXPECT_EQ(RegSetValueExW(key.key, u"v", 0, REG_BINARY, nullptr, 1), ERROR_INVALID_PARAMETER);
  // These three paths contain an empty name: in the middle, at the start and at the end.
  EXPECT_EQ(Create(HKEY_CURRENT_USER, u"a\\\\b", &result), ERROR_BAD_PATHNAME);
  EXPECT_EQ(Create(HKEY_CURRENT_USER, u"\\a", &result), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"a\\", 0, KEY_READ, &result.key), ERROR_BAD_PATHNAME);
  std::u16string deep = u"a";
  // The loop adds 511 levels to the first one. A path of 512 levels is still accepted, and one
  // more below it is refused.
  for (int level = 1; level < 512; level++) deep += u"\\a";
  Key deepest;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, deep.c_str(), &deepest), 0);
  EXPECT_EQ(Create(deepest.key, u"b", &result), ERROR_BAD_PATHNAME);
  EXPECT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, u"v", 0, nullptr, 1, KEY_ALL_ACCESS, nullptr, &result.key, nullptr),
      ERROR_INVALID_PARAMETER);  // volatile keys do not exist

  // A bare handle instead of a Key, because Key would close it a second time at the end of the
  // test.
  HKEY closed;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"a", 0, KEY_READ, &closed), 0);
  ASSERT_EQ(RegCloseKey(closed), 0);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
  // Root keys are accepted by RegCloseKey although nobody opened them; a null handle is not.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), 0);
  EXPECT_EQ(RegUnlockHive(HKEY_CURRENT_USER), ERROR_NOT_OWNER);
  // The failed calls above all wrote to this one key, and none may leave a handle in it.
  EXPECT_EQ(result.key, nullptr);
}

TEST_F(Registry, ADamagedFileIsKeptAsideByTheNextChange) {
  const std::string file = folders.registry() + "/HKEY_CURRENT_USER";
  Key key;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"k", &key), 0);
  // The first text lacks the header line. The second has it but stops before the closing "end", as
  // a file cut short would.
  for (const char *damage : {"not a registry\n", "wendock-registry 1\nkey k\n"}) {
    WriteFileText(file, damage);
    DWORD size = 0;
    // The handle was opened while the file was good, yet the query notices the damage, since it
    // goes by the file as it is now.
    EXPECT_EQ(RegQueryValueExW(key.key, u"v", nullptr, nullptr, nullptr, &size), ERROR_BADDB);
    EXPECT_EQ(ReadFileText(file), damage);  // reading changes nothing

    Key fresh;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"k", &fresh), 0);
  }
  // The copies are numbered, so the second damage does not overwrite what was kept of the first.
  EXPECT_EQ(ReadFileText(file + ".damaged-1"), "not a registry\n");
  EXPECT_EQ(ReadFileText(file + ".damaged-2"), "wendock-registry 1\nkey k\n");
  EXPECT_EQ(ReadFileText(file), "wendock-registry 1\nkey k\nend\n");
}

// Every save replaces the file (a new file renamed over it), so the file
// held open before a set is still the file after it when the set did not
// write; being open, its inode cannot be reused by a replacement.
TEST_F(Registry, ASetOfWhatTheValueHoldsLeavesTheFileAlone) {
  const std::string file = folders.registry() + "/HKEY_CURRENT_USER";
  Key key;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"k", &key), 0);
  const BYTE ab[] = {'a', 'b'}, ac[] = {'a', 'c'}, abc[] = {'a', 'b', 'c'};
  struct Case {
    const char16_t *name;
    DWORD type;
    const BYTE *data;
    DWORD size;
    bool written;
  };
  const Case cases[] = {
      {u"v", REG_BINARY, ab, 2, true},      // a new value
      {u"v", REG_BINARY, ab, 2, false},     // the same
      {u"V", REG_BINARY, ab, 2, false},     // the same under another case
      {u"v", REG_BINARY, ac, 2, true},      // other bytes
      {u"v", REG_BINARY, abc, 3, true},     // longer
      {u"v", REG_SZ, abc, 3, true},         // another type
      {u"v", REG_SZ, nullptr, 0, true},     // emptied
      {u"v", REG_SZ, nullptr, 0, false},    // empty again
      {u"w", REG_SZ, nullptr, 0, true},     // another value, empty
  };
  // The cases build on each other: each is compared with the value the previous one left, so their
  // order matters.
  for (const Case &c : cases) {
    const int held = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(RegSetValueExW(key.key, c.name, 0, c.type, c.data, c.size), 0);
    struct stat before{}, after{};
    ASSERT_EQ(fstat(held, &before), 0);
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    close(held);
    // The held descriptor still refers to the old file, while the path leads to the current one.
    // Different inodes therefore mean that the set wrote a new file.
    EXPECT_EQ(after.st_ino != before.st_ino, c.written) << "case " << (&c - cases);
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(Query(key.key, c.name, &type, &data), 0);
    EXPECT_EQ(type, c.type);
    // Read back even when nothing was written, to show that a skipped save did not lose the value.
    EXPECT_EQ(data, std::vector<BYTE>(c.data, c.data + c.size));
  }
}

TEST(RegistryFolders, HivesLiveInTheUsersFolders) {
  // With false the hives go to the user's usual folders instead of the separate registry folder,
  // which must not even appear.
  TempUserFolders folders(false);
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}) {
    Key key;
    ASSERT_EQ(Create(root, u"k", &key), 0);
  }
  // The current user's hive is kept with the configuration, the other two with the data.
  EXPECT_TRUE(std::filesystem::exists(folders.config() + "/wendock/registry/HKEY_CURRENT_USER"));
  EXPECT_TRUE(std::filesystem::exists(folders.data() + "/wendock/registry/HKEY_LOCAL_MACHINE"));
  EXPECT_TRUE(std::filesystem::exists(folders.data() + "/wendock/registry/HKEY_CLASSES_ROOT"));
  EXPECT_FALSE(std::filesystem::exists(folders.registry()));
  const auto mode =
      std::filesystem::status(folders.config() + "/wendock/registry/HKEY_CURRENT_USER").permissions();
  // Only the owner may read and write the file, mode 0600.
  EXPECT_EQ(mode & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(Registry, LockIsReentrantOnOneThread) {
  ASSERT_EQ(RegLockHive(HKEY_CURRENT_USER), 0);
  ASSERT_EQ(RegLockHive(HKEY_CURRENT_USER), 0);
  Key key;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"k", &key), 0);  // takes the lock once more
  const BYTE byte = 1;
  EXPECT_EQ(RegSetValueExW(key.key, u"v", 0, REG_BINARY, &byte, 1), 0);
  // Two unlocks match the two locks above. Create and the set gave back what they took themselves,
  // so the third unlock finds nothing to release.
  EXPECT_EQ(RegUnlockHive(HKEY_CURRENT_USER), 0);
  EXPECT_EQ(RegUnlockHive(HKEY_CURRENT_USER), 0);
  EXPECT_EQ(RegUnlockHive(HKEY_CURRENT_USER), ERROR_NOT_OWNER);
}

TEST_F(Registry, ABatchIsReadBackByItsThreadAndWrittenOnceAtItsEnd) {
  const std::string file = folders.registry() + "/HKEY_CLASSES_ROOT";
  ASSERT_EQ(RegBeginHiveChanges(HKEY_CLASSES_ROOT), 0);
  EXPECT_EQ(RegBeginHiveChanges(HKEY_CLASSES_ROOT), ERROR_INVALID_PARAMETER);  // not nested
  Key created, opened;
  ASSERT_EQ(Create(HKEY_CLASSES_ROOT, u"scheme\\shell", &created), 0);
  const DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(created.key, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&one), sizeof one), 0);
  // The key and value exist only in the batch so far; the file is written when it ends.
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"SCHEME\\shell", 0, KEY_READ, &opened.key), 0);
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_EQ(Query(opened.key, u"v", &type, &data), 0);
  EXPECT_EQ(data, Bytes({1, 0, 0, 0}));
  // Another thread sees the state of the file, where the key is still missing, and it gets that
  // answer without waiting for the batch to end.
  std::thread([] {
    Key other;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"scheme", 0, KEY_READ, &other.key), ERROR_FILE_NOT_FOUND);
  }).join();

  EXPECT_EQ(RegEndHiveChanges(HKEY_CLASSES_ROOT), 0);
  // Parent keys have lines of their own, and the dword is written as its bytes in memory order, so
  // 1 reads 01000000.
  EXPECT_EQ(ReadFileText(file), "wendock-registry 1\nkey scheme\nkey scheme\\shell\nvalue v dword 01000000\nend\n");
  EXPECT_EQ(RegEndHiveChanges(HKEY_CLASSES_ROOT), ERROR_NOT_OWNER);
  EXPECT_EQ(RegUnlockHive(HKEY_CLASSES_ROOT), ERROR_NOT_OWNER);  // the lock was given back
  std::thread([] {
    Key other;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"scheme\\shell", 0, KEY_READ, &other.key), 0);
  }).join();
}

TEST_F(Registry, ABatchThatCannotBeWrittenSaysSoAtItsEndAndGivesTheLockBack) {
  ASSERT_EQ(RegBeginHiveChanges(HKEY_CURRENT_USER), 0);
  Key key;
  // Creating the key succeeds because nothing is written yet, so the failure can only show up at
  // the end of the batch.
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"k", &key), 0);
  // A folder where the file goes: the rename over it fails.
  ASSERT_TRUE(std::filesystem::create_directory(folders.registry() + "/HKEY_CURRENT_USER"));
  EXPECT_NE(RegEndHiveChanges(HKEY_CURRENT_USER), 0);
  // The lock is released even though the write failed; otherwise other users of the hive would be
  // shut out.
  EXPECT_EQ(RegUnlockHive(HKEY_CURRENT_USER), ERROR_NOT_OWNER);
}

TEST_F(Registry, ScopedLockIsGivenBackOnceAtTheEndOfItsScope) {
  {
    RegHiveLock outer(HKEY_CURRENT_USER);
    EXPECT_TRUE(outer.locked());
    {
      RegHiveLock inner(HKEY_CURRENT_USER);
      EXPECT_TRUE(inner.locked());
    }
    // The inner lock is already released, so one hold is left. Unlocking takes the count to 0,
    // locking again brings it back to 1, and the end of the outer scope releases that one.
    EXPECT_EQ(RegUnlockHive(HKEY_CURRENT_USER), 0);  // the outer one's, given back early here
    EXPECT_EQ(RegLockHive(HKEY_CURRENT_USER), 0);    // and taken again for its end
  }
  EXPECT_EQ(RegUnlockHive(HKEY_CURRENT_USER), ERROR_NOT_OWNER);
}

}  // namespace
