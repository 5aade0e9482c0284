/*
 * Checks the login mathematics. Recorded vectors drive WCPSRP_ComputeClient from its inputs to M1
 * and M2, and then WCPSRP_SessionKeys from K to the two 16-byte keys. A second test feeds the
 * client bad groups and public keys, and the last lets two Diffie-Hellman key pairs agree on one
 * key.
 */
#include "station/wcp/wcp_srp.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/kv/kv_errors.h"
#include "station/common/station_constants.h"
#include "station/wcp/wcp_login.h"
#include "tests/support/srp_vectors.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Borrows the vector's bytes without copying, so the vector has to outlive the call.
WCPSRPBytes View(const Bytes &bytes) {
  return {bytes.data(), bytes.size()};
}
Bytes Of(const uint8_t *bytes, size_t length) {
  return Bytes(bytes, bytes + length);
}

class SRPKnownAnswers : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadSRPVectors(&vectors_)); }
  SRPVectors vectors_;
};

// The cases include A, B and S one byte shorter than N, N sent with a zero
// byte in front, and g sent as one byte.
TEST_F(SRPKnownAnswers, ClientValuesAndSessionKeysMatchTheIndependentScript) {
  ASSERT_EQ(vectors_.cases.size(), 7u);
  for (const SRPVector &c : vectors_.cases) {
    SCOPED_TRACE(c.name);
    auto values = std::make_unique<WCPSRPClientValues>();
    // The private value comes from the vector, which makes A and all that follows from it
    // repeatable. It is passed as a bare pointer, so its length is checked first.
    ASSERT_EQ(c["aRandom"].size(), kWCPSRPPrivateBytes);
    ASSERT_EQ(
        WCPSRP_ComputeClient(View(c["N"]), View(c["g"]), View(c["salt"]), View(c["B"]), "admin",
                             c["password"].data(), c["password"].size(), c["aRandom"].data(), values.get()),
        0);
    EXPECT_EQ(Of(values->A, values->lengthA), c["A"]);
    EXPECT_EQ(Of(values->k, 20), c["k"]);
    EXPECT_EQ(Of(values->u, 20), c["u"]);
    EXPECT_EQ(Of(values->x, 20), c["x"]);
    EXPECT_EQ(Of(values->S, values->lengthS), c["S"]);
    EXPECT_EQ(Of(values->K, 40), c["K"]);
    EXPECT_EQ(Of(values->M1, 20), c["M1"]);
    EXPECT_EQ(Of(values->M2, 20), c["M2"]);
    uint8_t sendKey[16], receiveKey[16];
    ASSERT_EQ(WCPSRP_SessionKeys(values->K, vectors_.sendSalt.data(), vectors_.receiveSalt.data(), sendKey,
                                 receiveKey),
              0);
    EXPECT_EQ(Of(sendKey, 16), c["sendKey"]);
    EXPECT_EQ(Of(receiveKey, 16), c["receiveKey"]);
  }
}

TEST_F(SRPKnownAnswers, RefusesGroupsAndPublicKeysItCannotTrust) {
  const SRPVector &c = vectors_.cases.front();
  const Bytes &N = c["N"];
  Bytes shortN(N.begin(), N.begin() + 32), otherN = N, five = {5}, zero = {0}, above = N;
  // Flipping bit 1 keeps the length and leaves the number odd, so it still looks like a modulus.
  otherN.back() ^= 0x02;
  above.back() += 1;
  struct Case {
    const char *what;
    Bytes N, g, B;
  } cases[] = {
      {"256-bit modulus", shortN, c["g"], {7}},
      {"modulus of no known group", otherN, c["g"], c["B"]},
      {"generator of another group", N, five, c["B"]},
      {"B = 0", N, c["g"], zero},
      {"B empty", N, c["g"], {}},
      {"B = N", N, c["g"], N},
      {"B above N", N, c["g"], above},
  };
  auto values = std::make_unique<WCPSRPClientValues>();
  // B = 0 and B = N are both zero modulo N, which an SRP client has to refuse.
  for (const Case &bad : cases) {
    SCOPED_TRACE(bad.what);
    EXPECT_EQ(WCPSRP_ComputeClient(View(bad.N), View(bad.g), View(c["salt"]), View(bad.B), "admin", "walnut",
                                   6, c["aRandom"].data(), values.get()),
              kValueErr);
  }
}

TEST(WCPKeyExchange, BothSidesDeriveTheSameKeyAndWeakKeysAreRefused) {
  WCPDHKeyPair mine = {}, theirs = {};
  uint8_t minePublic[128], theirPublic[128];
  ASSERT_EQ(WCP_DHCreateKeyPair(&mine, minePublic), 0);
  ASSERT_EQ(WCP_DHCreateKeyPair(&theirs, theirPublic), 0);
  uint8_t keyMine[16], keyTheirs[16];
  ASSERT_EQ(WCP_DHDeriveKey(&mine, theirPublic, keyMine), 0);
  ASSERT_EQ(WCP_DHDeriveKey(&theirs, minePublic, keyTheirs), 0);
  EXPECT_EQ(memcmp(keyMine, keyTheirs, 16), 0);

  // With 0, 1 or p - 1 as the peer's number, the shared result is 0, 1 or p - 1 whatever the
  // private key is, so no key may be derived. The numbers are big-endian: setting byte 127, the
  // last, gives 1.
  uint8_t weak[128] = {};
  EXPECT_EQ(WCP_DHDeriveKey(&mine, weak, keyMine), kGenericErr);
  weak[127] = 1;
  EXPECT_EQ(WCP_DHDeriveKey(&mine, weak, keyMine), kGenericErr);
  memcpy(weak, StationConstants_Get()->exchangePrime, 128);
  weak[127] -= 1;  // p - 1; the prime ends in 0xFF
  EXPECT_EQ(WCP_DHDeriveKey(&mine, weak, keyMine), kGenericErr);
  WCP_DHFreeKeyPair(&mine);
  WCP_DHFreeKeyPair(&theirs);
}

}  // namespace
