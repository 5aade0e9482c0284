// The summary rows that need more than the station's plain values: the
// printer row of a station with several printers plugged in, and the
// firmware update button as the update catalogue offers it, which asks the
// window holding the sheet to update.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/update/update_engine.h"
#include "manual/wendock/summary_sub_page.h"
#include "station/session/firmware_source.h"
#include "tests/utility/main_window/update_catalogue_server.h"
#include "tests/manual/wendock/wendock_sim_fixture.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/private_runtime_folder.h"

namespace {

using four_char_codes::C;

class SummaryRowsSimTest : public WendockSimTest {
 protected:
  SummarySubPage &Summary() { return page_->summaryPage; }
  CWnd *Row(uint32_t code) { return Summary().layoutManager.FindControlForCode(code); }
};

TEST_F(SummaryRowsSimTest, PrinterRowSaysMultiplePrintersWhenTwoArePluggedIn) {
  SetStationObject(C("prnI"), "Laser");
  struct Case {
    bool multiplePrinters;  // the station's capability MuPr
    int plugged[3];
    const char *shown;
  } cases[] = {
      {true, {1, 1, 0}, "(Multiple Printers)"},
      {true, {1, 0, 1}, "(Multiple Printers)"},
      {true, {0, 1, 0}, "Laser"},
      {false, {1, 1, 1}, "Laser"},
  };
  for (const Case &c : cases) {
    std::vector<uint32_t> features{C("SySt"), C("USB-")};
    if (c.multiplePrinters) features.push_back(C("MuPr"));
    SetFeatures(features);
    ReadAndShow();
    page_ = static_cast<WendockPage *>(sheet_->GetPageByCode(kPageWendock));
    ASSERT_NE(page_, nullptr);
    SetSessionObject(C("prnR"), kModeDevice,
                     "[{USB_PRINTER_PLUGGED_IN=%b}{USB_PRINTER_PLUGGED_IN=%b}{USB_PRINTER_PLUGGED_IN=%b}]",
                     c.plugged[0], c.plugged[1], c.plugged[2]);
    Summary().PopulateControls(false);
    EXPECT_EQ(Text(Row(C("prnI"))), c.shown)
        << "MuPr " << c.multiplePrinters << " plugged " << c.plugged[0] << c.plugged[1] << c.plugged[2];
    sheet_->DestroyWindow();
    delete sheet_;
    sheet_ = nullptr;
    host_.DestroyWindow();
  }
}

// The update catalogue on a local HTTP server, loaded by the program's update
// engine, answers which firmware is newer; the sheet sits in a dialog.
class SummaryUpdateButtonSimTest : public SummaryRowsSimTest {
 protected:
  void SetUp() override {
    UsePrivateRuntimeFolder();
    SummaryRowsSimTest::SetUp();
    checks_ = std::make_unique<RecordingWindow>();
  }
  void TearDown() override {
    if (GetFirmwareSource() == &engine_) SetFirmwareSource(nullptr);
    SummaryRowsSimTest::TearDown();
    dialog_.DestroyWindow();
    engine_.Cancel();
    checks_.reset();
  }
  // Serves a catalogue offering `newest` for the station's product and loads it.
  void LoadCatalogue(const std::string &newest) {
    catalogue_.Serve("5.6", "6.1", {{static_cast<int>(session_->ProductId()), newest, ""}});
    checks_->Clear();
    ASSERT_EQ(engine_.StartUpdateCheck(checks_->hwnd(), nullptr, true), 0);
    ASSERT_TRUE(PumpUntil([this] {
      return checks_->Count(WM_WD_UPDATE_CHECK_DONE) + checks_->Count(WM_WD_UPDATE_CHECK_FAILED) > 0;
    })) << "the check never ended";
    ASSERT_EQ(checks_->Count(WM_WD_UPDATE_CHECK_DONE), 1u);
    std::string version;
    ASSERT_EQ(engine_.GetNewestFirmwareVersion(session_->ProductId(), &version, nullptr), 0);
    ASSERT_EQ(version, newest);
    SetFirmwareSource(&engine_);
  }

  UpdateCatalogueServer catalogue_;
  CSUWendock engine_;
  std::unique_ptr<RecordingWindow> checks_;  // told when a check ends
  CommandRecordingDialog dialog_;
};

TEST_F(SummaryUpdateButtonSimTest, ANewerCatalogueVersionShowsTheButtonThatAsksForTheUpdate) {
  SetStationObject(C("syVs"), "7.6.1");
  ASSERT_TRUE(dialog_.Make());
  dialog_.ShowWindow(SW_SHOW);
  Show({C("SySt")}, &dialog_);
  EXPECT_EQ(Summary().GetDlgItem(IDC_SUMMARY_UPDATE_FIRMWARE), nullptr) << "no catalogue yet";

  ASSERT_NO_FATAL_FAILURE(LoadCatalogue("7.7"));
  Summary().PopulateControls(false);
  CWnd *button = Summary().GetDlgItem(IDC_SUMMARY_UPDATE_FIRMWARE);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(Text(button), "Update to 7.7...");
  dialog_.commands.clear();
  ASSERT_TRUE(ui::test::Click(button));
  EXPECT_EQ(dialog_.commands, (std::vector<UINT>{ID_UPDATE_TO_NEWEST_FIRMWARE_COMMAND}));
}

TEST_F(SummaryUpdateButtonSimTest, TheStationsOwnOrAnOlderCatalogueVersionShowsNoButton) {
  SetStationObject(C("syVs"), "7.6.1");
  Show({C("SySt")});
  for (const char *offered : {"7.6.1", "7.5"}) {
    ASSERT_NO_FATAL_FAILURE(LoadCatalogue(offered));
    Summary().PopulateControls(false);
    EXPECT_EQ(Summary().GetDlgItem(IDC_SUMMARY_UPDATE_FIRMWARE), nullptr) << offered;
  }
}

}  // namespace
