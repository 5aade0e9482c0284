// Choosing another station in the list while Manual Setup holds a typed,
// unwritten station name: the window stays on its station with the edit,
// and nothing reaches the station. The same when the list loses its
// stations for a moment and gets them back.
#include <string>
#include <vector>

#include "app/host/main_window_ids.h"
#include "manual/pages/page_codes.h"
#include "manual/wendock/wendock_page.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/utility/main_window/main_window_valid_station_fixture.h"

namespace {

using four_char_codes::C;

class MainWindowLeavingTest : public MainWindowValidStationTest {
 protected:
  // The valid station listed and read into manual mode, with a second
  // station listed below it.
  void OpenWithAnotherListed() {
    ServeValidStation();
    ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
    ASSERT_NO_FATAL_FAILURE(ListAnotherStation());
    ASSERT_EQ(Selected(), 0);
    ReadManually();
    ASSERT_TRUE(window_->manualMode);
    ASSERT_NE(window_->manualSheet, nullptr);
  }
  // The station name field of the Base Station tab, the tab shown.
  CWnd *NameField() {
    auto *wendock = static_cast<WendockPage *>(window_->manualSheet->GetPageByCode(kPageWendock));
    EXPECT_NE(window_->manualSheet->SelectPage(kPageWendock, wendock->baseStationPage.pageCode), nullptr);
    ui::test::Pump();
    return wendock->baseStationPage.layoutManager.FindControlForCode(C("syNm"));
  }
  int Selected() const { return window_->deviceList.GetNextItem(-1, LVNI_SELECTED); }
};

TEST_F(MainWindowLeavingTest, AnotherStationChosenWithATypedNameKeepsTheStationAndTheEdit) {
  struct Case {
    const char *name;
    bool leaveFieldFirst;  // the typed name committed by the list taking the focus
    bool arrowKey;         // else a click on the other station
  };
  const Case cases[] = {
      {"a click with the field still focused", false, false},
      {"a click", true, false},
      {"the Down arrow", true, true},
  };
  ASSERT_NO_FATAL_FAILURE(OpenWithAnotherListed());
  const size_t setsBefore = sim_.Script().Sets().size();
  CWnd *field = NameField();
  ASSERT_NE(field, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string typed = u"Loft " + std::u16string(c.name, c.name + std::char_traits<char>::length(c.name));
    field->SetFocus();
    field->SetWindowText(u"");
    ui::test::Type(field, typed);
    if (c.leaveFieldFirst) window_->deviceList.SetFocus();
    ui::test::Pump();
    // Told that the window cannot leave its station now.
    size_t alerts = 0;
    ui::test::OnNextModal([&](CDialog *alert) {
      ++alerts;
      alert->EndDialog(IDOK);
    });
    if (c.arrowKey) {
      ui::test::PressKey(&window_->deviceList, VK_DOWN);
    } else {
      ui::test::ClickListItem(&window_->deviceList, 1);
    }
    ui::test::Pump();
    EXPECT_EQ(alerts, 1u);
    EXPECT_EQ(Selected(), 0);
    EXPECT_TRUE(SetLog(sim_, setsBefore).empty()) << "written to the station";
    EXPECT_TRUE(window_->manualMode);
    ASSERT_NE(window_->manualSheet, nullptr) << "Manual Setup was left";
    CString shown;
    field->GetWindowText(shown);
    EXPECT_EQ(std::u16string(shown.GetString()), typed);
    std::string name;
    EXPECT_EQ(window_->session.GetString(C("syNm"), name), 0);
    EXPECT_EQ(CString(name.c_str()), CString(typed.c_str()));
    // The refusal's guard has lapsed before the next try.
    ui::test::AdvanceClock(1000);
  }
}

// The list emptied and filled again (the DNS-SD daemon restarted), the
// other station back first: the list selects the open station again, a
// click on it keeps Manual Setup and the edit, and the edit then reaches
// the station.
TEST_F(MainWindowLeavingTest, AStationBackAfterTheListEmptiedIsSelectedAgainAndKeepsItsEdit) {
  ASSERT_NO_FATAL_FAILURE(OpenWithAnotherListed());
  CWnd *field = NameField();
  ASSERT_NE(field, nullptr);
  field->SetFocus();
  field->SetWindowText(u"");
  ui::test::Type(field, u"Loft");
  window_->deviceList.SetFocus();
  ui::test::Pump();

  window_->SendMessage(WM_WD_DEVICES_CLEARED, 0, 0);
  ASSERT_EQ(window_->deviceList.GetItemCount(), 0);
  ASSERT_NO_FATAL_FAILURE(ListAnotherStation());
  window_->SendMessage(WM_WD_DEVICE_ADDED, TRUE, reinterpret_cast<LPARAM>(new BaseStation(listed_)));
  ui::test::Pump();
  ASSERT_EQ(window_->deviceList.GetItemCount(), 2);
  ASSERT_EQ(Selected(), 0) << "the open station is not the one selected";

  // Asks nothing (a question would open with no handler queued).
  ui::test::ClickListItem(&window_->deviceList, 0);
  ui::test::Pump();
  EXPECT_EQ(Selected(), 0);
  ASSERT_TRUE(window_->manualMode);
  ASSERT_NE(window_->manualSheet, nullptr) << "Manual Setup was left";
  CString shown;
  field->GetWindowText(shown);
  EXPECT_EQ(std::u16string(shown.GetString()), u"Loft");

  // Committed and written as Update writes, then read back from the station.
  ASSERT_TRUE(window_->manualSheet->CommitAllPages());
  {
    SessionGate::Pass write = window_->session.BeginOperation(true);
    ASSERT_TRUE(write);
    ASSERT_EQ(window_->session.WriteConfiguration(), 0);
  }
  ASSERT_TRUE(sim_.WaitForRestarts(1));
  BaseStationConfigWin check;
  ASSERT_EQ(check.SetDevice(&listed_), 0);
  check.SetPassword(validPassword_.c_str());
  ASSERT_EQ(check.ReadConfiguration(), 0);
  std::string name;
  ASSERT_EQ(check.GetString(C("syNm"), name), 0);
  EXPECT_EQ(name, "Loft");
}

}  // namespace
