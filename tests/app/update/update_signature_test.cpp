/*
 * Checks that an update signature holds only for the exact bytes and for the key that the selector
 * picks, through both the raw buffer and the data object functions. The fixture signs with key
 * pairs whose public halves are loaded as station constants, so signer and verifier agree. The
 * last test stands outside the fixture and runs on the default constants.
 */
#include "app/update/update_signature.h"

#include <gtest/gtest.h>

#include <string>

#include "app/update/update_errors.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "tests/app/update/update_test_keys.h"

namespace {

class UpdateSignatureTest : public ::testing::Test {
 protected:
  // Made once for the suite, because generating three RSA-2048 pairs for each test would be slow.
  static void SetUpTestSuite() { keys_ = new UpdateTestKeys; }
  static void TearDownTestSuite() {
    // Destroying the keys also reloads the default constants, which the test outside this fixture
    // relies on.
    delete keys_;
    keys_ = nullptr;
  }
  static int32_t Verify(const std::string &data, const std::vector<uint8_t> &signature, uint32_t selector) {
    return VerifyUpdateSignature(data.data(), data.size(), signature.data(), signature.size(), selector);
  }

  static UpdateTestKeys *keys_;
  const std::string catalogue_ = "<plist version=\"1.0\"><dict/></plist>";
};

UpdateTestKeys *UpdateSignatureTest::keys_ = nullptr;

TEST_F(UpdateSignatureTest, EachSelectorTakesItsKey) {
  struct Case {
    size_t signedWith;
    uint32_t selector;
    int32_t expected;
  } cases[] = {
      {kUpdateKeyProduction, kUpdateKeySelectProduction, 0},
      {kUpdateKeyDevelopment, kUpdateKeySelectDevelopment, 0},
      {kUpdateKeyQuality, kUpdateKeySelectQuality, 0},
      // Bit 1 wins over bit 0.
      {kUpdateKeyQuality, kUpdateKeySelectQuality | kUpdateKeySelectDevelopment, 0},
      {kUpdateKeyQuality, kUpdateKeySelectProduction, kUpdateSignatureErr},
      {kUpdateKeyProduction, kUpdateKeySelectQuality, kUpdateSignatureErr},
      {kUpdateKeyDevelopment, kUpdateKeySelectProduction, kUpdateSignatureErr},
  };
  for (const Case &c : cases) {
    // The signature is well formed in every case, so a failure comes from the choice of key and
    // not from damage.
    EXPECT_EQ(c.expected, Verify(catalogue_, keys_->Sign(catalogue_, c.signedWith), c.selector))
        << c.signedWith << " " << c.selector;
  }
}

TEST_F(UpdateSignatureTest, ChangedDataOrSignatureFails) {
  std::vector<uint8_t> signature = keys_->Sign(catalogue_, kUpdateKeyProduction);
  std::string changed = catalogue_;
  // A single changed bit in the data must be enough to fail.
  changed[3] ^= 1;
  EXPECT_EQ(kUpdateSignatureErr, Verify(changed, signature, 0));
  std::vector<uint8_t> flipped = signature;
  flipped[100] ^= 0x40;
  EXPECT_EQ(kUpdateSignatureErr, Verify(catalogue_, flipped, 0));
  std::vector<uint8_t> cut(signature.begin(), signature.end() - 1);
  EXPECT_EQ(kUpdateSignatureErr, Verify(catalogue_, cut, 0));
  EXPECT_EQ(kUpdateSignatureErr, Verify(catalogue_, {}, 0));
  // An RSA-2048 signature is 256 bytes, so this one has the right length and fails on its content,
  // unlike the cut and empty ones.
  EXPECT_EQ(kUpdateSignatureErr, Verify(catalogue_, std::vector<uint8_t>(256, 0), 0));
}

TEST_F(UpdateSignatureTest, DataObjects) {
  std::vector<uint8_t> signature = keys_->Sign(catalogue_, kUpdateKeyProduction);
  KVOwned data(KVDataCreate(nullptr, catalogue_.data(), static_cast<int32_t>(catalogue_.size())));
  KVOwned sig(KVDataCreate(nullptr, signature.data(), static_cast<int32_t>(signature.size())));
  EXPECT_EQ(0, VerifySignatureData(data.get(), sig.get(), 0));
  // Swapped arguments are still valid data objects, so they reach the verification and fail there;
  // null and wrong types have errors of their own.
  EXPECT_EQ(kUpdateSignatureErr, VerifySignatureData(sig.get(), data.get(), 0));
  EXPECT_EQ(kUpdateEmptyImageErr, VerifySignatureData(nullptr, sig.get(), 0));
  EXPECT_EQ(kUpdateEmptyImageErr, VerifySignatureData(data.get(), nullptr, 0));
  EXPECT_EQ(kTypeErr, VerifySignatureData(KVSTR("text"), sig.get(), 0));
}

TEST(UpdateSignaturePlaceholderTest, PlaceholderKeysCannotBeDecoded) {
  std::string data = "x";
  uint8_t signature[256] = {};
  // The generic error tells a key that cannot be used apart from a signature that does not match.
  EXPECT_EQ(kGenericErr, VerifyUpdateSignature(data.data(), data.size(), signature, sizeof signature, 0));
}

}  // namespace
