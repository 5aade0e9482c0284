// The station's SRP-6a arithmetic against the independent script's answers.
#include "tests/sim/station/sim_login.h"

#include <gtest/gtest.h>

#include "tests/support/srp_vectors.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The number in minimal bytes, whatever zero bytes were sent in front.
Bytes Minimal(const Bytes &bytes) {
  // The loop stops one byte short of the end, so an all-zero number keeps a single 0 byte and an
  // empty vector stays empty. For example, {0, 0, 5} becomes {5}.
  size_t zeros = 0;
  while (zeros + 1 < bytes.size() && bytes[zeros] == 0) ++zeros;
  return Bytes(bytes.begin() + static_cast<long>(zeros), bytes.end());
}

// Each step takes the output of the one before it: the verifier goes into B, both go into the
// proof check, and the K from that gives the session keys.
TEST(SimSRP, StationValuesMatchTheIndependentScript) {
  SRPVectors vectors;
  ASSERT_TRUE(LoadSRPVectors(&vectors));
  for (const SRPVector &c : vectors.cases) {
    SCOPED_TRACE(c.name);
    Bytes N = Minimal(c["N"]), g = Minimal(c["g"]);
    std::string password(c["password"].begin(), c["password"].end());
    Bytes verifier, B, K, M2;
    ASSERT_TRUE(SimSRP_Verifier(N, g, c["salt"], password, &verifier));
    EXPECT_EQ(verifier, c["v"]);
    ASSERT_TRUE(SimSRP_PublicKey(N, g, verifier, c["bRandom"], &B));
    EXPECT_EQ(B, c["B"]);
    ASSERT_TRUE(
        SimSRP_Verify(N, c["N"], c["g"], c["salt"], verifier, c["bRandom"], B, c["A"], c["M1"], &K, &M2));
    EXPECT_EQ(K, c["K"]);
    EXPECT_EQ(M2, c["M2"]);
    uint8_t sendKey[16], receiveKey[16];
    // Both directions come from the same K, and only the salt makes the two 16-byte keys differ.
    ASSERT_TRUE(SimSRP_SessionKey(K, vectors.sendSalt.data(), 5, sendKey));
    ASSERT_TRUE(SimSRP_SessionKey(K, vectors.receiveSalt.data(), 7, receiveKey));
    EXPECT_EQ(Bytes(sendKey, sendKey + 16), c["sendKey"]);
    EXPECT_EQ(Bytes(receiveKey, receiveKey + 16), c["receiveKey"]);

    Bytes wrong = c["M1"];
    // One flipped bit in byte 19 has to be enough for the proof to be refused.
    wrong[19] ^= 0x80;
    EXPECT_FALSE(
        SimSRP_Verify(N, c["N"], c["g"], c["salt"], verifier, c["bRandom"], B, c["A"], wrong, &K, &M2));
  }
}

}  // namespace
