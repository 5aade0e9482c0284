/*
 * Lets several processes protect a secret at once while no key exists yet, then opens the results
 * in the parent. The children hand their blobs over through files, as they share no memory with
 * it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/protect/protect.h"
#include "tests/support/temp_user_folders.h"

namespace {

constexpr int kChildren = 8;

// Programs that protect their first secrets at the same moment make one key
// between them: every blob opens afterwards.
TEST(ProtectKey, RacingCreatorsAgreeOnOneKey) {
  TempUserFolders folders;
  const std::string blobs = folders.root() + "/blob-";
  int done = RunInChildren(kChildren, [&](int child) {
    // Each child seals its own number, so the parent can tell whether a blob opened to the right
    // content.
    BYTE byte = static_cast<BYTE>(child);
    DATA_BLOB in{1, &byte}, out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) return false;
    WriteFileText(blobs + std::to_string(child),
                  std::string(reinterpret_cast<char *>(out.pbData), out.cbData));
    LocalFree(out.pbData);
    return true;
  });
  // A missing blob file would make the loop below fail for the wrong reason.
  ASSERT_EQ(done, kChildren);
  for (int child = 0; child < kChildren; child++) {
    std::string blob = ReadFileText(blobs + std::to_string(child));
    DATA_BLOB in{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE *>(blob.data())}, out{};
    ASSERT_TRUE(CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) << child;
    EXPECT_EQ(out.cbData, 1u);
    EXPECT_EQ(out.pbData[0], child);
    LocalFree(out.pbData);
  }
}

}  // namespace
