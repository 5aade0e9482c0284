// A profile that holds connection sharing as NAT only, which the sharing
// popup does not offer: chosen, it reaches the station as the profile holds
// it, read back from the simulated station.
#include <gtest/gtest.h>

#include "tests/manual/profiles/profile_sim_fixture.h"

namespace {

using four_char_codes::C;

TEST_F(ProfileSimTest, AProfileHoldingNATOnlyReachesTheStationAsItHoldsIt) {
  SetStationProfiles("{profiles=[{name=A;syNm=Attic;%kC=%b%kC=%b}{name=B;syNm=Barn;%kC=%b%kC=%b}]currentProfile=%i}",
                     C("raNA"), 1, C("raDS"), 0, C("raNA"), 1, C("raDS"), 1, 1);
  ASSERT_EQ(station_.SetProperty(C("raNA"), kKVBooleanTrue), 0);
  ASSERT_EQ(station_.SetProperty(C("raDS"), kKVBooleanTrue), 0);
  Read();
  ASSERT_EQ(Int("bsRM"), 0);
  ASSERT_EQ(session_->SelectProfile(0, false), 0);
  EXPECT_EQ(Int("bsRM"), 2);
  EXPECT_FALSE(WrittenNames().empty());
  bool dhcp = true;
  bool nat = false;
  ASSERT_EQ(session_->GetBool(C("raDS"), dhcp, kModeDevice), 0);
  ASSERT_EQ(session_->GetBool(C("raNA"), nat, kModeDevice), 0);
  EXPECT_FALSE(dhcp);
  EXPECT_TRUE(nat);
}

}  // namespace
