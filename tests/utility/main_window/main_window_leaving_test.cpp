// Choosing another station in the list while Manual Setup holds a typed,
// unwritten station name: the window stays on its station with the edit,
// and nothing reaches the station. The same when the list loses its
// stations for a moment and gets them back.
#include <functional>
#include <memory>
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
    HoldNATOnlyWhenAsked();
    ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
    ASSERT_NO_FATAL_FAILURE(ListAnotherStation());
    ASSERT_EQ(Selected(), 0);
    ReadManually();
    ASSERT_TRUE(window_->manualMode);
    ASSERT_NE(window_->manualSheet, nullptr);
  }
  // The served station set elsewhere to NAT without DHCP, a sharing mode
  // the popup does not offer, when the test asks for it.
  void HoldNATOnlyWhenAsked() {
    if (!natOnly_) return;
    ASSERT_EQ(sim_.SetProperty(C("raDS"), kKVBooleanFalse), 0);
    ASSERT_EQ(sim_.SetProperty(C("raNA"), kKVBooleanTrue), 0);
  }
  // The station name field of the Base Station tab, the tab shown.
  CWnd *NameField() {
    auto *wendock = static_cast<WendockPage *>(window_->manualSheet->GetPageByCode(kPageWendock));
    EXPECT_NE(window_->manualSheet->SelectPage(kPageWendock, wendock->baseStationPage.pageCode), nullptr);
    ui::test::Pump();
    return wendock->baseStationPage.layoutManager.FindControlForCode(C("syNm"));
  }
  int Selected() const { return window_->deviceList.GetNextItem(-1, LVNI_SELECTED); }
  static std::u16string Shown(CWnd *field) {
    CString shown;
    field->GetWindowText(shown);
    return std::u16string(shown.GetString());
  }
  // The Down arrow in the list, or a click on item; the alerts it brings
  // are answered OK and counted.
  size_t ChooseAnsweringAlerts(bool arrowKey, int item) {
    // Shared: a handler left queued may still run after this returns.
    auto alerts = std::make_shared<size_t>(0);
    ui::test::OnNextModal([alerts](CDialog *alert) {
      ++*alerts;
      alert->EndDialog(IDOK);
    });
    ChooseAskingNothing(arrowKey, item);
    return *alerts;
  }
  // The same, no alert expected unless a handler is queued: one that opens
  // without fails the test.
  void ChooseAskingNothing(bool arrowKey, int item) {
    RunSteppingAnyAnimation([&] {
      if (arrowKey) {
        ui::test::PressKey(&window_->deviceList, VK_DOWN);
      } else {
        ui::test::ClickListItem(&window_->deviceList, item);
      }
      ui::test::Pump();
    });
  }
  // The assistant's summary of the valid station, the list then emptied
  // and the other station listed alone, nothing selected.
  void SummaryWhileOnlyTheOtherIsListed(bool withChange) {
    ServeValidStation();
    HoldNATOnlyWhenAsked();
    ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
    ui::test::OnNextModal(FinishProgress);
    window_->OpenSelectedDeviceInAssistant(false);
    ui::test::Pump();
    ASSERT_TRUE(window_->summaryMode);
    if (withChange) {
      ASSERT_EQ(window_->session.SetString(C("syNm"), "Changed"), 0);
    }
    ASSERT_EQ(window_->session.HasUnsavedChanges(), withChange);
    ASSERT_NO_FATAL_FAILURE(EmptyTheList());
    ASSERT_NO_FATAL_FAILURE(ListAnotherStation());
    ASSERT_EQ(Selected(), -1);
  }
  // The other station, alone listed, chosen by the Down arrow or a click:
  // selected without a question, the open station left and its session
  // closed.
  void ExpectTheOtherChosenAtOnce(bool arrowKey) {
    window_->deviceList.SetFocus();
    ChooseAskingNothing(arrowKey, 0);
    EXPECT_EQ(Selected(), 0);
    EXPECT_FALSE(window_->summaryMode);
    EXPECT_FALSE(window_->manualMode);
    EXPECT_EQ(window_->session.GetHandle(), nullptr);
  }
  // The names of the selected items.
  std::vector<CString> SelectedNames() const {
    std::vector<CString> names;
    for (int item = window_->deviceList.GetNextItem(-1, LVNI_SELECTED); item >= 0;
         item = window_->deviceList.GetNextItem(item, LVNI_SELECTED)) {
      names.push_back(window_->deviceList.GetItemText(item, 0));
    }
    return names;
  }
  // A click on the other station while the open one is off the list; while
  // the question is up, the open station is listed again; then answer.
  void ChooseWhileTheOpenOneComesBack(UINT answer) {
    bool asked = false;
    ui::test::OnNextModal([&](CDialog *alert) {
      asked = true;
      window_->SendMessage(WM_WD_DEVICE_ADDED, TRUE, reinterpret_cast<LPARAM>(new BaseStation(listed_)));
      ui::test::Pump();
      alert->EndDialog(static_cast<int>(answer));
    });
    ChooseAskingNothing(false, 0);
    ASSERT_TRUE(asked);
    ASSERT_EQ(window_->deviceList.GetItemCount(), 2);
  }
  // text typed over field, the list given the keyboard, then the list
  // emptied as when the DNS-SD daemon restarts.
  void TypeThenEmptyTheList(CWnd *field, const std::u16string &text) {
    field->SetFocus();
    field->SetWindowText(u"");
    ui::test::Type(field, text);
    window_->deviceList.SetFocus();
    ui::test::Pump();
    EmptyTheList();
  }
  void EmptyTheList() {
    window_->SendMessage(WM_WD_DEVICES_CLEARED, 0, 0);
    ASSERT_EQ(window_->deviceList.GetItemCount(), 0);
  }
  // The pages committed and written as Update writes; the station then
  // holds name, read back from it.
  void WriteAndReadBackName(const char *name) {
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
    std::string held;
    ASSERT_EQ(check.GetString(C("syNm"), held), 0);
    EXPECT_EQ(held, name);
  }
  // Runs action; should it leave Manual Setup, whose layout animation
  // sleeps on the virtual clock, the animation is stepped so that the test
  // goes on to fail instead of hanging.
  static void RunSteppingAnyAnimation(const std::function<void()> &action) {
    AnimationStepper stepper;
    action();
  }

  bool natOnly_ = false;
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
    EXPECT_EQ(ChooseAnsweringAlerts(c.arrowKey, 1), 1u);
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
  ASSERT_NO_FATAL_FAILURE(TypeThenEmptyTheList(field, u"Loft"));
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
  EXPECT_EQ(Shown(field), u"Loft");

  ASSERT_NO_FATAL_FAILURE(WriteAndReadBackName("Loft"));
}

// The list emptied and filled again with only the other station for now:
// nothing is selected, and choosing that station is told that the window
// cannot leave its station, as when the open one is selected. Once the
// open station is back it is selected again and its edit reaches it.
TEST_F(MainWindowLeavingTest, AnotherStationChosenWhileTheOpenOneIsUnlistedKeepsTheEdit) {
  struct Case {
    const char *name;
    bool arrowKey;  // else a click on the other station
  };
  const Case cases[] = {{"a click", false}, {"the Down arrow", true}};
  ASSERT_NO_FATAL_FAILURE(OpenWithAnotherListed());
  const size_t setsBefore = sim_.Script().Sets().size();
  CWnd *field = NameField();
  ASSERT_NE(field, nullptr);
  ASSERT_NO_FATAL_FAILURE(TypeThenEmptyTheList(field, u"Loft"));
  ASSERT_NO_FATAL_FAILURE(ListAnotherStation());
  ASSERT_EQ(Selected(), -1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    window_->deviceList.SetFocus();
    EXPECT_EQ(ChooseAnsweringAlerts(c.arrowKey, 0), 1u);
    EXPECT_EQ(Selected(), -1) << "the other station was chosen";
    EXPECT_TRUE(window_->manualMode);
    ASSERT_NE(window_->manualSheet, nullptr) << "Manual Setup was left";
    ASSERT_NE(window_->session.GetHandle(), nullptr) << "the session was closed";
    EXPECT_EQ(Shown(field), u"Loft");
    EXPECT_TRUE(SetLog(sim_, setsBefore).empty()) << "written to the station";
    // The refusal's guard has lapsed before the next try.
    ui::test::AdvanceClock(1000);
  }

  window_->SendMessage(WM_WD_DEVICE_ADDED, TRUE, reinterpret_cast<LPARAM>(new BaseStation(listed_)));
  ui::test::Pump();
  ASSERT_EQ(window_->deviceList.GetItemCount(), 2);
  ASSERT_GE(Selected(), 0);
  EXPECT_NE(window_->deviceList.GetItemText(Selected(), 0), CString(u"Zeller")) << "the open station is not selected";

  ASSERT_NO_FATAL_FAILURE(WriteAndReadBackName("Loft"));
}

// The same in the assistant with an unwritten change: "Discard Changes?"
// is asked; Cancel keeps the station open with its change, OK leaves it
// for the station chosen.
TEST_F(MainWindowLeavingTest, AnotherStationChosenWhileTheAssistantsStationIsUnlistedAsksFirst) {
  ASSERT_NO_FATAL_FAILURE(SummaryWhileOnlyTheOtherIsListed(true));
  for (UINT answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
    std::string asked = "(not asked)";
    ui::test::OnNextModal([&](CDialog *alert) {
      CString title;
      alert->GetWindowText(title);
      asked = title.ToUtf8();
      alert->EndDialog(static_cast<int>(answer));
    });
    ui::test::ClickListItem(&window_->deviceList, 0);
    ui::test::Pump();
    EXPECT_EQ(asked, "Discard Changes?");
    if (answer == IDCANCEL) {
      EXPECT_EQ(Selected(), -1);
      ASSERT_TRUE(window_->summaryMode);
      EXPECT_TRUE(window_->session.HasUnsavedChanges());
    } else {
      EXPECT_EQ(Selected(), 0);
      EXPECT_FALSE(window_->summaryMode);
      EXPECT_EQ(window_->session.GetHandle(), nullptr);
    }
    ui::test::AdvanceClock(1000);
  }
}

// The assistant's station open without a change and off the list: choosing
// the other station asks nothing and leaves the assistant for it at once.
TEST_F(MainWindowLeavingTest, WithNothingChangedTheAssistantsUnlistedStationIsLeftAtOnce) {
  ASSERT_NO_FATAL_FAILURE(SummaryWhileOnlyTheOtherIsListed(false));
  ExpectTheOtherChosenAtOnce(false);
}

// The same in Manual Setup with nothing typed: the other station is
// selected at once and the window goes back to the assistant's layout.
TEST_F(MainWindowLeavingTest, WithNothingChangedManualSetupsUnlistedStationIsLeftAtOnce) {
  ASSERT_NO_FATAL_FAILURE(OpenWithAnotherListed());
  ASSERT_FALSE(window_->session.HasUnsavedChanges());
  ASSERT_NO_FATAL_FAILURE(EmptyTheList());
  ASSERT_NO_FATAL_FAILURE(ListAnotherStation());
  ASSERT_EQ(Selected(), -1);
  ExpectTheOtherChosenAtOnce(true);
}

// A station held in NAT only is left as any other with nothing changed:
// showing it marks nothing to write, in the assistant's summary and in
// Manual Setup.
TEST_F(MainWindowLeavingTest, WithNothingChangedTheAssistantsStationHeldInNATOnlyIsLeftAtOnce) {
  natOnly_ = true;
  ASSERT_NO_FATAL_FAILURE(SummaryWhileOnlyTheOtherIsListed(false));
  ExpectTheOtherChosenAtOnce(false);
}

TEST_F(MainWindowLeavingTest, WithNothingChangedManualSetupsStationHeldInNATOnlyIsLeftAtOnce) {
  natOnly_ = true;
  ASSERT_NO_FATAL_FAILURE(OpenWithAnotherListed());
  int32_t sharing = -1;
  ASSERT_EQ(window_->session.GetInt(C("bsRM"), &sharing), 0);
  EXPECT_EQ(sharing, 2);  // NAT only, as read
  ASSERT_TRUE(window_->manualSheet->CommitAllPages());
  EXPECT_FALSE(window_->session.HasUnsavedChanges());
  ASSERT_NO_FATAL_FAILURE(EmptyTheList());
  ASSERT_NO_FATAL_FAILURE(ListAnotherStation());
  ExpectTheOtherChosenAtOnce(true);
}

// A second click or the Down arrow on the other station while the
// refusal's guard holds is refused without asking again; once it lapsed,
// the next click asks.
TEST_F(MainWindowLeavingTest, AChoiceWithinTheRefusalsGuardIsRefusedWithoutAskingAgain) {
  ASSERT_NO_FATAL_FAILURE(OpenWithAnotherListed());
  CWnd *field = NameField();
  ASSERT_NE(field, nullptr);
  ASSERT_NO_FATAL_FAILURE(TypeThenEmptyTheList(field, u"Loft"));
  ASSERT_NO_FATAL_FAILURE(ListAnotherStation());
  window_->deviceList.SetFocus();
  EXPECT_EQ(ChooseAnsweringAlerts(false, 0), 1u);
  ChooseAskingNothing(false, 0);
  ChooseAskingNothing(true, 0);
  EXPECT_EQ(Selected(), -1);
  ui::test::AdvanceClock(1000);
  EXPECT_EQ(ChooseAnsweringAlerts(false, 0), 1u);
  EXPECT_EQ(Selected(), -1);
  EXPECT_TRUE(window_->manualMode);
  EXPECT_EQ(Shown(field), u"Loft");
}

// The open station comes back while "Discard Changes?" is up. OK leaves
// it for the station clicked, which alone is selected.
TEST_F(MainWindowLeavingTest, TheOpenStationBackWhileAskedThenOKSelectsOnlyTheOneClicked) {
  ASSERT_NO_FATAL_FAILURE(SummaryWhileOnlyTheOtherIsListed(true));
  ASSERT_NO_FATAL_FAILURE(ChooseWhileTheOpenOneComesBack(IDOK));
  EXPECT_EQ(SelectedNames(), std::vector<CString>{CString(u"Zeller")});
  EXPECT_FALSE(window_->summaryMode);
  EXPECT_EQ(window_->session.GetHandle(), nullptr);
}

// The same answered Cancel: the open station, back, alone is selected and
// keeps its change.
TEST_F(MainWindowLeavingTest, TheOpenStationBackWhileAskedThenCancelKeepsItSelectedAndOpen) {
  ASSERT_NO_FATAL_FAILURE(SummaryWhileOnlyTheOtherIsListed(true));
  ASSERT_NO_FATAL_FAILURE(ChooseWhileTheOpenOneComesBack(IDCANCEL));
  const std::vector<CString> selected = SelectedNames();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_NE(selected[0], CString(u"Zeller"));
  EXPECT_TRUE(window_->summaryMode);
  EXPECT_TRUE(window_->session.HasUnsavedChanges());
}

}  // namespace
