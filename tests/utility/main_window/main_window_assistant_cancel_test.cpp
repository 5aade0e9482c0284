// The setup assistant on a configured station left half-way after a changed
// network name (back to the list, or for another station), then the station
// opened in Manual Setup and updated: only the manual edit reaches the
// station, never the assistant's abandoned one.
#include <string>
#include <vector>

#include "app/host/main_window_ids.h"
#include "app/prefs/program_preferences.h"
#include "core/stores/prefs.h"
#include "assistant/pages/reconfigure_page.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/utility/main_window/main_window_valid_station_fixture.h"

namespace {

using four_char_codes::C;

constexpr UINT kChangeTheseSettings = 4145;
// A restarted station stays down (real time) until the wait for it ends that.
constexpr int32_t kDownUntilWaitedFor = 60000;

class MainWindowAssistantCancelTest : public MainWindowValidStationTest {
 protected:
  void SetUp() override {
    MainWindowValidStationTest::SetUp();
    // The warning about users of the station's services answers at once.
    ASSERT_EQ(Prefs_SetAppValue(kPrefWarnStationRestart, kKVBooleanTrue, kProgramPrefsDomain), 0);
  }
  // The network names of both radios as the session read them.
  std::vector<std::string> NetworkNames() {
    std::vector<std::string> names;
    for (const char *path : {"WiFi.radios.[0].raNm", "WiFi.radios.[1].raNm"}) {
      std::string name;
      EXPECT_EQ(window_->session.GetStringAtPath(path, &name, kModeDevice), 0) << path;
      names.push_back(name);
    }
    return names;
  }
  void Continue() {
    window_->SendMessage(WM_COMMAND, IDC_CONTINUE,
                         reinterpret_cast<LPARAM>(window_->GetDlgItem(IDC_CONTINUE)->GetSafeHwnd()));
    ui::test::Pump();
  }
  AssistantConfigPage *Page() { return window_->assistant.ActiveAssistantPage(); }
  // The assistant run to the wireless page, its network name changed, and on
  // to the next page.
  void RenameNetworkInTheAssistant() {
    ui::test::OnNextModal(FinishProgress);
    window_->OpenSelectedDeviceInAssistant(false);
    ui::test::Pump();
    ASSERT_TRUE(window_->summaryMode);
    ASSERT_EQ(Page()->pageId(), C("Reco"));
    heldNames_ = NetworkNames();
    ui::test::Click(Page()->GetDlgItem(IDC_RECONFIGURE_SELECTED));
    while (Page()->pageId() != C("WSec")) {
      const uint32_t before = Page()->pageId();
      Continue();
      ASSERT_NE(Page()->pageId(), before) << PropertyCodeToString(before) << " kept the assistant";
    }
    ui::test::Click(Page()->GetDlgItem(kChangeTheseSettings));
    CWnd *name = Page()->GetDlgItem(C("raNm"));
    ASSERT_NE(name, nullptr);
    name->SetWindowText(u"");
    ui::test::Type(name, u"Abandoned");
    Continue();
    ASSERT_EQ(Page()->pageId(), C("GstN"));
    std::string network;
    ASSERT_EQ(window_->session.GetStringAtPath("WiFi.radios.[0].raNm", &network), 0);
    ASSERT_EQ(network, "Abandoned") << "the assistant's edit";
  }
  // The station read in Manual Setup, renamed there and updated.
  void RenameInManualSetupAndUpdate() {
    ReadManually();
    ASSERT_TRUE(window_->manualMode);
    const size_t setsBefore = sim_.Script().Sets().size();
    ASSERT_EQ(window_->session.SetString(C("syNm"), "Loft"), 0);
    window_->manualSheet->PopulateAllPages(false);
    sim_.SetRestartDowntime(kDownUntilWaitedFor);
    UpdateThroughTheRestart();
    written_ = SetLog(sim_, setsBefore);
  }
  std::vector<std::string> heldNames_;  // as the station held them at first
  std::vector<std::string> written_;
};

TEST_F(MainWindowAssistantCancelTest, GoingBackToTheListLeavesNoneOfTheAssistantsEditsForALaterManualUpdate) {
  ServeValidStation();
  ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
  ASSERT_NO_FATAL_FAILURE(RenameNetworkInTheAssistant());
  for (int step = 0; step < 10 && window_->summaryMode; ++step) window_->OnGoBack();
  ASSERT_FALSE(window_->summaryMode);
  ASSERT_NO_FATAL_FAILURE(RenameInManualSetupAndUpdate());
  EXPECT_EQ(written_, std::vector<std::string>{"syNm ctim WAU  lcVs acFN acRB"});
  EXPECT_EQ(NetworkNames(), heldNames_) << "as the station holds them, read again after the update";
}

TEST_F(MainWindowAssistantCancelTest, ChoosingAnotherStationAndBackLeavesNoneOfTheAssistantsEditsForALaterManualUpdate) {
  ServeValidStation();
  ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
  ASSERT_NO_FATAL_FAILURE(ListAnotherStation());
  ASSERT_NO_FATAL_FAILURE(RenameNetworkInTheAssistant());
  // "Discard Changes?" answered OK.
  ui::test::OnNextModal([](CDialog *alert) { alert->EndDialog(IDOK); });
  ui::test::ClickListItem(&window_->deviceList, 1);
  ui::test::Pump();
  ASSERT_EQ(ui::test::PendingModalHandlers(), 0u) << "not asked";
  ASSERT_FALSE(window_->summaryMode);
  ui::test::AdvanceClock(1000);  // the answer's guard lapses
  ui::test::ClickListItem(&window_->deviceList, 0);
  ui::test::Pump();
  ASSERT_EQ(window_->deviceList.GetNextItem(-1, LVNI_SELECTED), 0);
  ASSERT_NO_FATAL_FAILURE(RenameInManualSetupAndUpdate());
  EXPECT_EQ(written_, std::vector<std::string>{"syNm ctim WAU  lcVs acFN acRB"});
  EXPECT_EQ(NetworkNames(), heldNames_) << "as the station holds them, read again after the update";
}

}  // namespace
