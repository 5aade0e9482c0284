/*
 * Seals and opens small secrets through CryptProtectData and CryptUnprotectData, and checks what
 * happens with changed blobs, other keys, a damaged key file and unsupported arguments. The key is
 * a file in the user's config folder, made by the first protect call. Each test has temporary user
 * folders of its own and so starts without a key.
 */
#include "platform/protect/protect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_user_folders.h"

namespace {

// An empty vector means failure. It cannot be mistaken for a sealed empty text, which still takes
// 32 bytes.
std::vector<BYTE> Protect(const std::string &plain) {
  DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE *>(const_cast<char *>(plain.data()))};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, u"", nullptr, nullptr, nullptr, 0, &out)) return {};
  // The output belongs to the caller and is freed with LocalFree, so it is copied first.
  std::vector<BYTE> blob(out.pbData, out.pbData + out.cbData);
  LocalFree(out.pbData);
  return blob;
}

// The plaintext, or the error number prefixed with '!'.
std::string Unprotect(std::vector<BYTE> blob) {
  DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) {
    return "!" + std::to_string(GetLastError());
  }
  std::string plain(reinterpret_cast<char *>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  return plain;
}

std::string KeyFile(const TempUserFolders &folders) {
  return folders.config() + "/wendock/protect.key";
}

TEST(Protect, SealsAndOpens) {
  TempUserFolders folders;
  const std::string secret = "walnut walnut walnut";
  const std::vector<BYTE> blob = Protect(secret);
  // The 32 extra bytes are 4 of magic, 12 of nonce and 16 of tag.
  ASSERT_EQ(blob.size(), secret.size() + 32);
  // Looks for the first six letters, "walnut", so that even a part of the text left readable would
  // be found.
  EXPECT_EQ(std::search(blob.begin(), blob.end(), secret.begin(), secret.begin() + 6), blob.end());
  EXPECT_EQ(Unprotect(blob), secret);
  EXPECT_NE(Protect(secret), blob);  // a fresh nonce each time

  const std::vector<BYTE> empty = Protect("");
  ASSERT_EQ(empty.size(), 32u);
  EXPECT_EQ(Unprotect(empty), "");

  struct stat info;
  ASSERT_EQ(stat(KeyFile(folders).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
}

TEST(Protect, ChangedBlobsDoNotOpen) {
  TempUserFolders folders;
  const std::vector<BYTE> blob = Protect("secret");
  // Magic, nonce, ciphertext and tag.
  for (size_t at : {0ul, 4ul, 15ul, 16ul, 21ul, 22ul, blob.size() - 1}) {
    std::vector<BYTE> changed = blob;
    changed[at] ^= 0x01;
    EXPECT_EQ(Unprotect(changed), "!13") << at;
  }
  EXPECT_EQ(Unprotect({blob.begin(), blob.end() - 1}), "!13");
  // With 31 bytes the blob is shorter than the fixed parts alone.
  EXPECT_EQ(Unprotect({blob.begin(), blob.begin() + 31}), "!13");
}

TEST(Protect, BlobsOfAnotherKeyDoNotOpen) {
  std::vector<BYTE> blob;
  {
    TempUserFolders first;
    blob = Protect("secret");
  }
  TempUserFolders second;
  EXPECT_EQ(Unprotect(blob), "!13");  // no key at all
  // Opening a blob must not create a key; only protecting does.
  EXPECT_FALSE(std::filesystem::exists(KeyFile(second)));
  Protect("other");
  EXPECT_EQ(Unprotect(blob), "!13");
}

TEST(Protect, ADamagedKeyFileIsLeftAlone) {
  TempUserFolders folders;
  // Five bytes cannot be a key, which takes 32. Replacing the file would make blobs sealed with
  // the earlier key impossible to open, so the call fails and the content stays.
  WriteFileText(KeyFile(folders), "short");
  DATA_BLOB in{1, reinterpret_cast<BYTE *>(const_cast<char *>("x"))}, out{};
  EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_EQ(ReadFileText(KeyFile(folders)), "short");
}

TEST(Protect, Refusals) {
  TempUserFolders folders;
  BYTE byte = 0;
  DATA_BLOB in{1, &byte}, entropy{1, &byte}, out{};
  EXPECT_FALSE(CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, 0, &out));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 1, &out));
  EXPECT_FALSE(CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
  // A length without data is refused, and the pointer is not read.
  DATA_BLOB missing{4, nullptr};
  EXPECT_FALSE(CryptProtectData(&missing, nullptr, nullptr, nullptr, nullptr, 0, &out));
  WCHAR *description = nullptr;
  // The blob is valid, so the request for a description is the reason for the refusal below.
  std::vector<BYTE> blob = Protect("x");
  DATA_BLOB sealed{static_cast<DWORD>(blob.size()), blob.data()};
  EXPECT_FALSE(CryptUnprotectData(&sealed, &description, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
