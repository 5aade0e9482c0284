// The summary of the Wendock section: its status row and light, the
// firmware update button, the rows a configuration file has no value for,
// the status poll while it is shown, and what showing it stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/display/property_texts.h"
#include "manual/wendock/base_station_sub_page.h"
#include "manual/wendock/summary_sub_page.h"
#include "station/session/firmware_source.h"
#include "tests/manual/wendock/wendock_sim_fixture.h"
#include "tests/support/combo_choice.h"

namespace {

using four_char_codes::C;

class SummarySubPageSimTest : public WendockSimTest {
 protected:
  SummarySubPage &Summary() { return page_->summaryPage; }
  CWnd *Row(uint32_t code) { return Summary().layoutManager.FindControlForCode(code); }
  int64_t PollInterval() {
    return SessionTestPeer::PollInterval(*session_, C("bsSS"), Summary().GetSafeHwnd());
  }
};

TEST_F(SummarySubPageSimTest, StatusRowNamesTheProblemsAndItsLightLeadsToThem) {
  Show({C("SySt")});
  // The shown summary's first status poll would replace the statuses set here.
  session_->StopPoller();
  struct Case {
    const char *status;
    const char *text;
  } cases[] = {
      {"{problems=[]}", "Normal"},
      {"{problems=[{code=abcd;}]}", "Unknown Problem (abcd)"},
      {"{problems=[{code=abcd;}{code=rdNS;}]}", "2 problems were found"},
  };
  for (const Case &c : cases) {
    SetStatus(c.status);
    Summary().PopulateControls(false);
    EXPECT_EQ(Text(Row(C("bsSS"))), c.text) << c.status;
    EXPECT_NE(Summary().GetDlgItem(IDC_SUMMARY_STATUS_LIGHT), nullptr) << c.status;
  }
  // The light of an unknown problem leads to the station's problems too.
  SetStatus("{problems=[{code=abcd;}]}");
  Summary().PopulateControls(false);
  ui::test::Pump();
  ASSERT_TRUE(ui::test::Click(Summary().GetDlgItem(IDC_SUMMARY_STATUS_LIGHT)));
  ui::test::Pump();
  ConfigPage *errors = sheet_->GetPageByCode(kPageErrors);
  EXPECT_EQ(sheet_->GetActivePage(), errors);
  auto *shown = dynamic_cast<ConfigPage *>(errors->GetSubPageSheet()->GetActivePage());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->pageCode, kPageErrors + 1);
}

TEST_F(SummarySubPageSimTest, StatusIsPolledWhileShownFasterWithProblems) {
  Show({C("SySt")});
  EXPECT_EQ(PollInterval(), kStatusPollQuiet) << "shown after the read";
  ShowTab(&page_->baseStationPage);
  EXPECT_EQ(PollInterval(), -1) << "removed on leaving";

  SetStatus("{problems=[{code=rdNS;}]}");
  ASSERT_EQ(session_->UpdateProblemsFromStatus(nullptr), 0);
  ShowTab(&Summary());
  EXPECT_EQ(PollInterval(), kStatusPollWithProblems);
  // A result that comes while the page is hidden ends the poll.
  Summary().ShowWindow(SW_HIDE);
  Summary().SendMessage(WM_WD_STATUS_READY, 0, 0);
  EXPECT_EQ(PollInterval(), -1);
}

TEST_F(SummarySubPageSimTest, ShowingItRefreshesThePagesUnlessTheSheetIsRebuilding) {
  Show({C("SySt")});
  // A refresh fills the other pages again with what the session holds: a
  // name set outside the base station tab shows there.
  auto nameField = [&] { return page_->baseStationPage.layoutManager.FindControlForCode(C("syNm")); };
  ShowTab(&page_->baseStationPage);
  const std::string read = Text(nameField());
  SetSessionText(C("syNm"), "Elsewhere");
  Summary().activationGuard = 1;
  ShowTab(&Summary());
  EXPECT_EQ(Text(nameField()), read) << "guarded: nothing stored or refreshed";
  Summary().activationGuard = 0;
  ShowTab(&page_->baseStationPage);
  ShowTab(&Summary());
  EXPECT_EQ(Text(nameField()), "Elsewhere") << "stored and refreshed";
}

// Showing the summary fills every page again in the windows they have: a
// value changed outside a page shows in the same control, which the write
// takes to the station; a field being typed in keeps the keyboard and its
// text through a refill.
TEST_F(SummarySubPageSimTest, ShowingItRefillsThePagesInTheirOwnWindows) {
  Show({C("SySt")});
  session_->StopPoller();
  BaseStationSubPage &base = page_->baseStationPage;
  WirelessSubPage &wireless = page_->wirelessPage;
  // The windows, by handle: a field's object may be made again for them.
  auto windows = [&] {
    return std::vector<HWND>{base.layoutManager.FindControlForCode(C("syNm"))->GetSafeHwnd(),
                             Row(C("syNm"))->GetSafeHwnd(),
                             wireless.layoutManager.FindControlForCode(C("bsNM"))->GetSafeHwnd()};
  };
  ShowTab(&base);
  const std::vector<HWND> before = windows();
  SetSessionText(C("syNm"), "Elsewhere");
  ASSERT_NE(sheet_->SelectPage(kPageInternet, -1), nullptr);
  ASSERT_NE(sheet_->SelectPage(kPageWendock, kPageWendock), nullptr);
  ui::test::Pump();
  EXPECT_EQ(windows(), before);
  EXPECT_EQ(Text(base.layoutManager.FindControlForCode(C("syNm"))), "Elsewhere");
  EXPECT_EQ(Text(Row(C("syNm"))), "Elsewhere");
  UpdateAndReadBack();
  EXPECT_EQ(SessionText(C("syNm")), "Elsewhere") << "read back from the station";

  ShowTab(&wireless);
  CWnd *networkName = wireless.layoutManager.FindControlForCode(C("raNm"));
  ASSERT_NE(networkName, nullptr);
  const HWND typedIn = networkName->GetSafeHwnd();
  networkName->SetFocus();
  Retype(networkName, u"Typed");
  ASSERT_EQ(::GetFocus(), typedIn);
  wireless.StoreAndRefreshAll();
  ui::test::Pump();
  CWnd *refilled = wireless.layoutManager.FindControlForCode(C("raNm"));
  ASSERT_NE(refilled, nullptr);
  EXPECT_EQ(refilled->GetSafeHwnd(), typedIn);
  EXPECT_EQ(::GetFocus(), typedIn);
  EXPECT_EQ(Text(refilled), "Typed");
}

// Edits typed on two tabs live through the summary shown in several orders,
// the fields typed in again after a refill still tell their page, and Update
// writes what was typed and nothing else, read back from the station.
TEST_F(SummarySubPageSimTest, EditsTypedAroundRefillsAreWrittenAsTyped) {
  Show({C("SySt")});
  session_->StopPoller();
  BaseStationSubPage &base = page_->baseStationPage;
  WirelessSubPage &wireless = page_->wirelessPage;
  auto field = [](ConfigPage &page, uint32_t code) { return page.layoutManager.FindControlForCode(code); };
  std::string namePath;
  MakeRadioKeyPath(&namePath, kEveryRadio, C("raNm"));
  std::string security;
  MakeRadioKeyPath(&security, kEveryRadio, C("bsSM"));
  int32_t securityBefore = 0;
  ASSERT_EQ(session_->GetIntAtPath(security.c_str(), &securityBefore), 0);
  ShowTab(&base);
  Retype(field(base, C("syNm")), u"Attic Room");
  ShowTab(&wireless);
  Retype(field(wireless, C("raNm")), u"Typed Net");
  ASSERT_NE(sheet_->SelectPage(kPageInternet, -1), nullptr);
  ASSERT_NE(sheet_->SelectPage(kPageWendock, kPageWendock), nullptr);
  ui::test::Pump();
  ShowTab(&base);
  EXPECT_EQ(Text(field(base, C("syNm"))), "Attic Room");
  Retype(field(base, C("syNm")), u"Attic Two");
  ShowTab(&Summary());
  ShowTab(&wireless);
  EXPECT_EQ(Text(field(wireless, C("raNm"))), "Typed Net");
  Retype(field(wireless, C("raNm")), u"Typed Again");
  ShowTab(&Summary());
  ShowTab(&base);
  ShowTab(&Summary());
  UpdateAndReadBack();
  EXPECT_EQ(SessionText(C("syNm")), "Attic Two");
  std::string name;
  EXPECT_EQ(session_->GetStringAtPath(namePath.c_str(), &name), 0);
  EXPECT_EQ(name, "Typed Again");
  int32_t securityAfter = 0;
  ASSERT_EQ(session_->GetIntAtPath(security.c_str(), &securityAfter), 0);
  EXPECT_EQ(securityAfter, securityBefore);
}

// A station on PoE that may run off mains power, with a printer.
class PowerSourceSimTest : public SummarySubPageSimTest {
 protected:
  void ShowOnMains(int onMains) {
    SetStationObject(C("isAC"), "%b", onMains);
    SetStationObject(C("prnI"), "Laser");
    Show({C("SySt"), C("POE-"), C("USB-")});
  }
};

TEST_F(PowerSourceSimTest, OffMainsThePowerSourceReplacesThePrinterRow) {
  ShowOnMains(0);
  EXPECT_NE(Row(C("isAC")), nullptr);
  EXPECT_EQ(Row(C("prnI")), nullptr);
}

TEST_F(PowerSourceSimTest, OnMainsThePrinterRowShows) {
  ShowOnMains(1);
  EXPECT_EQ(SessionText(C("prnI")), "Laser");
  EXPECT_EQ(Row(C("isAC")), nullptr);
  EXPECT_NE(Row(C("prnI")), nullptr);
}

class NewerFirmware : public FirmwareSource {
 public:
  int32_t GetNewestFirmwareVersion(int32_t, std::string *version, std::string *source) override {
    *version = newest;
    if (source) source->clear();
    return 0;
  }
  int32_t FindNewestCachedFirmware(int32_t, std::string *, std::string *) override { return -1; }
  std::string newest;
};

TEST_F(SummarySubPageSimTest, UpdateButtonNamesTheNewVersionWhenItIsShort) {
  NewerFirmware source;
  SetFirmwareSource(&source);
  SetStationObject(C("syVs"), "7.6.1");
  Show({C("SySt")});
  struct Case {
    const char *newest;
    const char *button;
  } cases[] = {{"99.9", "Update to 99.9..."}, {"99.9.9b123", "Update Firmware..."}};
  for (const Case &c : cases) {
    source.newest = c.newest;
    Summary().PopulateControls(false);
    EXPECT_EQ(Text(Summary().GetDlgItem(IDC_SUMMARY_UPDATE_FIRMWARE)), c.button) << c.newest;
  }
  source.newest = "0.1";
  Summary().PopulateControls(false);
  EXPECT_EQ(Summary().GetDlgItem(IDC_SUMMARY_UPDATE_FIRMWARE), nullptr) << "older: no button";
  SetFirmwareSource(nullptr);
}

TEST_F(SummarySubPageSimTest, AConfigurationFileShowsNoStationRowsAndPollsNothing) {
  SetFeatures({C("SySt"), C("bpli")});
  BaseStationConfigWin file;
  ASSERT_NO_FATAL_FAILURE(ReadIntoConfigurationFile(&file));
  ASSERT_NO_FATAL_FAILURE(ShowSession(&file));
  page_ = static_cast<WendockPage *>(sheet_->GetPageByCode(kPageWendock));
  ShowTab(&page_->baseStationPage);
  ShowTab(&Summary());
  EXPECT_NE(Row(C("syNm")), nullptr);
  EXPECT_NE(Row(C("bsNM")), nullptr);
  for (uint32_t code : {C("bsSS"), C("syVs"), C("sySN"), C("raMA"), C("waMA"), C("prnI"), C("raSL")}) {
    EXPECT_EQ(Row(code), nullptr) << PropertyCodeToString(code);
  }
  EXPECT_TRUE(SessionTestPeer::PollCodes(file).empty());
  sheet_->DestroyWindow();
  delete sheet_;
  sheet_ = nullptr;
}

// The network rows show an edit made on the wireless tab as soon as the
// summary is shown, and what the station holds after Update.
TEST_F(SummarySubPageSimTest, NetworkRowsShowTheWirelessEditsAndThenWhatTheStationHolds) {
  // A station whose radio can be turned off.
  Show({C("SySt"), C("DisW")});
  session_->StopPoller();
  WirelessSubPage &wireless = page_->wirelessPage;
  const std::string disabled = [] {
    CString text;
    text.LoadString(290);
    return text.ToUtf8();
  }();
  struct Case {
    int32_t mode;
    const char16_t *name;  // typed on the wireless tab; null in mode off
    const char *shownName;
  } cases[] = {{kNetworkModeCreate, u"Meadow", "Meadow"}, {kNetworkModeOff, nullptr, nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    ShowTab(&wireless);
    ChooseItemWithData(wireless.layoutManager.FindControlForCode(C("bsNM")), c.mode, "bsNM");
    if (c.name) Retype(wireless.layoutManager.FindControlForCode(C("raNm")), c.name);
    for (bool written : {false, true}) {
      SCOPED_TRACE(written ? "after Update" : "before Update");
      if (written) {
        UpdateAndReadBack();
        sheet_->PopulateAllPages(true);
      }
      ShowTab(&Summary());
      CString modeText;
      LocalizedPropertyValueText(C("bsNM"), c.mode, &modeText);
      EXPECT_EQ(Text(Row(C("bsNM"))), modeText.ToUtf8());
      EXPECT_EQ(Text(Row(C("raNm"))), c.shownName ? c.shownName : disabled);
      if (!c.shownName) {
        EXPECT_EQ(Text(Row(C("bsSM"))), disabled);
        EXPECT_EQ(Text(Row(C("bsRC"))), disabled);
      }
    }
  }
}

}  // namespace
