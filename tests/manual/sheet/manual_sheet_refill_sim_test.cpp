// The manual sheet filled again (the Wendock summary shown after edits)
// against a sheet filled once from the same session: every section's window
// tree is the same, down to the rows an edit added.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "manual/pages/page_codes.h"
#include "manual/wendock/wendock_page.h"
#include "manual/wendock/wireless_sub_page.h"
#include "tests/manual/wendock/wendock_sim_fixture.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/support/combo_choice.h"

namespace {

using four_char_codes::C;

constexpr int32_t kSections[] = {kPageWendock, kPageInternet, kPagePrinters, kPageDisks, kPageAdvanced};

class ManualSheetRefillTest : public WendockSimTest {
 protected:
  void TearDown() override {
    if (fresh_) {
      fresh_->DestroyWindow();
      delete fresh_;
    }
    freshHost_.DestroyWindow();
    WendockSimTest::TearDown();
  }
  // A second sheet, filled once from the session.
  void MakeFreshSheet() {
    ASSERT_TRUE(freshHost_.Make());
    freshHost_.ShowWindow(SW_SHOW);
    fresh_ = new ManualConfigSheet;
    fresh_->AddPages();
    ASSERT_EQ(CreateEmbeddedSheet(&freshHost_, fresh_, false, WS_CHILD | WS_VISIBLE, 0), 0);
    FitSheetToRect(&freshHost_, fresh_, 0, 0, 800, 540);
    fresh_->RebuildForSession(session_.get());
    fresh_->PopulateAllPages(true);
    ui::test::Pump();
  }
  // The section's window tree with the sub-page shown; windows' automatic
  // ids differ between two sheets and are left out.
  static std::string Tree(ManualConfigSheet *sheet, int32_t section, int32_t subPage) {
    sheet->SelectFreshlyFilledPage(section, subPage);
    ui::test::Pump();
    const std::string dump = ui::test::Dump(sheet->GetPageByCode(section));
    static const std::regex idField(" id=([0-9]+) ");
    std::string tree;
    size_t copied = 0;
    for (auto it = std::sregex_iterator(dump.begin(), dump.end(), idField); it != std::sregex_iterator(); ++it) {
      const unsigned long id = std::stoul((*it)[1].str());
      if (id < kFirstAutomaticId || id > kLastAutomaticId) continue;
      tree += dump.substr(copied, static_cast<size_t>(it->position()) - copied) + " id=auto ";
      copied = static_cast<size_t>(it->position() + it->length());
    }
    return tree + dump.substr(copied);
  }
  // The two sheets alike in every sub-page of every section.
  void ExpectSheetsAlike() {
    for (int32_t section : kSections) {
      const std::vector<int32_t> codes = TabCodes(sheet_->GetPageByCode(section));
      ASSERT_EQ(codes, TabCodes(fresh_->GetPageByCode(section))) << section;
      for (int32_t code : codes) {
        EXPECT_EQ(Tree(sheet_, section, code), Tree(fresh_, section, code)) << "sub-page " << code;
      }
    }
  }
  WirelessSubPage &Wireless() { return page_->wirelessPage; }

  SheetHost freshHost_;
  ManualConfigSheet *fresh_ = nullptr;
};

TEST_F(ManualSheetRefillTest, TheSummaryShownAfterEditsFillsThePagesAsAFreshSheet) {
  ASSERT_TRUE(SimProfile_AddDualBand(&station_));
  Show({C("RsIN"), C("afup"), C("SySt"), C("GstN"), C("NDeH"), C("wiPL"), C("802n"), C("DisW"), C("WDS-"),
        C("DWDS"), C("BSTA"), C("pSTA"), C("AES-"), C("EnSt")});
  ShowTab(&Wireless());
  // The network mode changes the page's rows: they go with Off and come
  // back with Create.
  for (int32_t mode : {kNetworkModeOff, kNetworkModeCreate}) {
    SCOPED_TRACE(mode);
    const size_t rows = Wireless().layoutManager.Registry().size();
    ChooseItemWithData(Wireless().layoutManager.FindControlForCode(C("bsNM")), mode, "bsNM");
    EXPECT_NE(Wireless().layoutManager.Registry().size(), rows) << "the rows stayed";
    // A name typed and not yet stored is kept through the refill.
    if (CWnd *name = Wireless().layoutManager.FindControlForCode(C("raNm"))) Retype(name, u"Refilled");
    ASSERT_NE(sheet_->SelectPage(kPageInternet, -1), nullptr);
    ASSERT_NE(sheet_->SelectPage(kPageWendock, kPageWendock), nullptr);
    ui::test::Pump();
    MakeFreshSheet();
    ExpectSheetsAlike();
    fresh_->DestroyWindow();
    delete fresh_;
    fresh_ = nullptr;
    freshHost_.DestroyWindow();
    ShowTab(&Wireless());
  }
  EXPECT_EQ(Text(Wireless().layoutManager.FindControlForCode(C("raNm"))), "Refilled");
  std::string path;
  MakeRadioKeyPath(&path, kEveryRadio, C("raNm"));
  std::string stored;
  EXPECT_EQ(session_->GetStringAtPath(path.c_str(), &stored), 0);
  EXPECT_EQ(stored, "Refilled");
}

}  // namespace
