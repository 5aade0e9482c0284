// A station that takes its settings as one dictionary (drTY): an edit made
// on a page reaches it with Update, without a restart, and is read back.
#include <gtest/gtest.h>

#include <string>

#include "tests/manual/real_sheet_fixture.h"

namespace {

using four_char_codes::C;

class DictionaryWriteSimTest : public RealSheetTest {};

TEST_F(DictionaryWriteSimTest, APageEditIsWrittenAsOneDictionaryAndReadBack) {
  SetFeatures({C("drTY"), C("RsIN"), C("afup"), C("SySt"), C("GstN"), C("NDeH")});
  ReadAndShow();
  ASSERT_TRUE(session_->HasCapability(C("drTY")));
  TypeStationName(u"Hayloft");
  ASSERT_TRUE(sheet_->CommitAllPages());
  const size_t setsBefore = station_.Script().Sets().size();
  WriteAndReadBack();
  std::string held;
  ASSERT_EQ(session_->GetStringAtPath("syNm", &held, kModeDevice), 0);
  EXPECT_EQ(held, "Hayloft");
  const auto sets = station_.Script().Sets();
  ASSERT_EQ(sets.size(), setsBefore + 1);
  EXPECT_EQ(sets.back().codes, std::vector<uint32_t>{C("drTY")});
}

}  // namespace
