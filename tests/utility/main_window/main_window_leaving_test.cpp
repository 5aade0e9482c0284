// Choosing another station in the list while Manual Setup holds a typed,
// unwritten station name: the window stays on its station with the edit,
// and nothing reaches the station.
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

}  // namespace
