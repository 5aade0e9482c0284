// Dialogs from templates: controls placed in dialog units, message-map
// handlers for clicks, typing, paste, new texts and timers, the keyboard of
// dialogs, data exchange, modal loops and screenshots.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QObject>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "tests/platform/ui/sample_dialog.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using sample::SampleDialog;

// Drives a sample dialog with simulated clicks, keys, pastes and clock steps, then compares what
// it recorded and shows with what is expected. DialogTest has the dialog created modeless and
// shown before each test, so a test acts at once on its controls. ModalTest makes only an owner
// window; its dialogs block in DoModal, so the code that answers them must be queued with
// OnNextModal beforehand. Two tests break that pattern on purpose and collect the reported
// failures in a shared list.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

CString TextOf(CWnd *window) {
  CString text;
  window->GetWindowText(text);
  return text;
}

class DialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // A fatal failure here makes gtest skip the test body, but TearDown still runs.
    ASSERT_TRUE(dialog.CreateIndirect(&sample::Template()));
    dialog.ShowWindow(SW_SHOW);
    ui::test::Pump();
  }
  void TearDown() override {
    // The window goes before the base class pumps events for the last time; the dialog object is a
    // member and outlives both steps.
    dialog.DestroyWindow();
    UiTest::TearDown();
  }
  CWnd *Item(UINT id) { return dialog.GetDlgItem(id); }
  SampleDialog dialog;
};

TEST_F(DialogTest, TheTemplatesControlsAreMadeAndPlacedAsTheGoldenDumpShows) {
  std::string dump = ui::test::Dump(&dialog);
  // Without WD_SOURCE_DIR the golden file is looked up from the current directory, so the test
  // must then run from the source root.
  std::string golden = std::string(getenv("WD_SOURCE_DIR") ? getenv("WD_SOURCE_DIR") : ".") +
                       "/tests/platform/ui/golden/sample_dialog.txt";
  // Being set is enough, whatever the value. The temporary stream closes at the end of this
  // statement, so the read below sees the whole new file. A golden file that cannot be opened
  // reads as an empty string and fails the comparison.
  if (getenv("WD_UPDATE_GOLDEN")) std::ofstream(golden) << dump;
  EXPECT_EQ(dump, ReadFile(golden));
}

TEST_F(DialogTest, ClicksOnButtonsAndNotifyingStaticsReachTheirHandlers) {
  struct Case {
    UINT id;
    std::string event;
  };
  // IDOK must stay last: it hides the dialog, and the check after the loop relies on that.
  std::vector<Case> cases = {{sample::kApply, "apply"}, {sample::kLink, "link"}, {IDOK, "ok"}};
  for (const Case &c : cases) {
    dialog.events.clear();
    EXPECT_TRUE(ui::test::Click(Item(c.id))) << c.event;
    EXPECT_EQ(dialog.events, std::vector<std::string>{c.event});
  }
  EXPECT_FALSE(dialog.IsWindowVisible()) << "OK ends the modeless dialog";
}

TEST_F(DialogTest, ADisabledButtonIgnoresClicks) {
  Item(sample::kApply)->EnableWindow(FALSE);
  dialog.events.clear();
  EXPECT_FALSE(ui::test::Click(Item(sample::kApply)));
  EXPECT_TRUE(dialog.events.empty());
}

TEST_F(DialogTest, EachTypedCharacterReachesWmCharWhereAHandlerCanRefuseIt) {
  // Selecting everything lets the first typed character replace the initial text.
  dialog.name.SetSel(0, -1);
  ui::test::Type(&dialog.name, u"ab1c2");
  EXPECT_EQ(TextOf(&dialog.name), CString(u"abc"));
  ui::test::Type(&dialog.name, u"\b");
  EXPECT_EQ(TextOf(&dialog.name), CString(u"ab"));
  // The refused digits are recorded too, so six characters arrive although only a, b and c reached
  // the text. 8 is the code of backspace, which comes through WM_CHAR like a letter.
  std::vector<std::pair<UINT, UINT>> expected = {{'a', 1}, {'b', 1}, {'1', 1}, {'c', 1}, {'2', 1}, {8, 1}};
  EXPECT_EQ(dialog.name.chars, expected);
}

TEST_F(DialogTest, AWmCharWithARepeatCountTypesTheCharacterThatManyTimes) {
  dialog.name.SetWindowText(u"");
  // The low word of lParam is the repeat count: one message with 3 types "zzz".
  dialog.name.SendMessage(WM_CHAR, 'z', 3);
  EXPECT_EQ(TextOf(&dialog.name), CString(u"zzz"));
}

TEST_F(DialogTest, PasteAndNewTextsPassTheMessageMapFirst) {
  dialog.name.SetWindowText(u"");
  dialog.name.refusePaste = true;
  ui::test::Paste(&dialog.name, u"refused");
  EXPECT_EQ(TextOf(&dialog.name), CString(u""));
  dialog.name.refusePaste = false;
  ui::test::Paste(&dialog.name, u"pasted");
  EXPECT_EQ(TextOf(&dialog.name), CString(u"pasted"));
  // The refused paste counts as well, so two pastes are seen although only one changed the text.
  EXPECT_EQ(dialog.name.pastes, 2);

  dialog.name.refuseSetText = true;
  dialog.name.SetWindowText(u"new");
  EXPECT_EQ(TextOf(&dialog.name), CString(u"pasted"));
}

TEST_F(DialogTest, ANumberFieldRefusesLettersWithABeep) {
  CWnd *count = Item(sample::kCountEdit);
  count->SetWindowText(u"");
  // 4 and 2 are taken and x is refused, which leaves "42" and exactly one beep.
  ui::test::Type(count, u"4x2");
  EXPECT_EQ(TextOf(count), CString(u"42"));
  EXPECT_EQ(ui::test::BeepCount(), 1);
}

TEST_F(DialogTest, EveryChangeOfTheNameReachesTheParentAsEnChange) {
  dialog.events.clear();
  // Setting the text from the program notifies the parent as typing does: one event for clearing,
  // then one each for x and y, three in all.
  dialog.name.SetWindowText(u"");
  ui::test::Type(&dialog.name, u"xy");
  EXPECT_EQ(dialog.events, (std::vector<std::string>{"name changed", "name changed", "name changed"}));
}

TEST_F(DialogTest, TimersFireOnTheVirtualClockWithAndWithoutAProcedure) {
  // Stops one millisecond short of the period, so the next step of 1 lands exactly on the first
  // tick.
  ui::test::AdvanceClock(sample::kTickMs - 1);
  EXPECT_EQ(dialog.ticks, 0);
  ui::test::AdvanceClock(1);
  EXPECT_EQ(dialog.ticks, 1);
  ui::test::AdvanceClock(sample::kTickMs);
  EXPECT_EQ(dialog.ticks, 2);

  // Static because a lambda without captures can still use it, as a plain timer procedure
  // requires. The separate reset matters when gtest repeats the test in one process.
  static int procCalls = 0;
  procCalls = 0;
  dialog.SetTimer(7, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
    if (id == 7) ++procCalls;
  });
  ui::test::AdvanceClock(300);
  EXPECT_EQ(procCalls, 1);
  dialog.KillTimer(7);
  ui::test::AdvanceClock(300);
  EXPECT_EQ(procCalls, 1);
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndEscapeCancels) {
  struct Case {
    UINT defaultId;  // 0: the template's
    char16_t key;
    std::string event;
    bool visibleAfter;
  };
  std::vector<Case> cases = {
      {0, u'\r', "ok", false},
      {sample::kApply, u'\r', "apply", true},
      {0, u'\x1b', "", false},
  };
  for (const Case &c : cases) {
    // The first case hides the dialog, so each round shows it again before typing.
    dialog.ShowWindow(SW_SHOW);
    // A 0 becomes IDOK, which also undoes the kApply set by the second case; the check after the
    // loop depends on the last case doing so.
    dialog.SetDefID(c.defaultId ? c.defaultId : IDOK);
    dialog.events.clear();
    ui::test::Type(&dialog.name, std::u16string(1, c.key));
    EXPECT_EQ(dialog.events, c.event.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.event});
    EXPECT_EQ(static_cast<bool>(dialog.IsWindowVisible()), c.visibleAfter);
  }
  // The high word of the result carries a flag, so only the low word is compared with the id.
  EXPECT_EQ(LOWORD(dialog.GetDefID()), IDOK);
}

TEST_F(DialogTest, DataExchangeShowsTheValuesAndReadsBackWhatTheUserChanged) {
  EXPECT_EQ(TextOf(&dialog.name), CString(u"Walnut"));
  EXPECT_EQ(TextOf(Item(sample::kCountEdit)), CString(u"3"));
  EXPECT_EQ(dialog.IsDlgButtonChecked(sample::kRemember), static_cast<UINT>(BST_CHECKED));

  dialog.name.SetSel(0, -1);
  ui::test::Type(&dialog.name, u"Oak");
  Item(sample::kCountEdit)->SetWindowText(u"17");
  ui::test::Click(Item(sample::kRemember));
  // TRUE copies from the controls into the members.
  ASSERT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(dialog.nameValue, CString(u"Oak"));
  EXPECT_EQ(dialog.countValue, 17);
  EXPECT_EQ(dialog.rememberValue, BST_UNCHECKED);
}

TEST_F(DialogTest, AFieldThatHoldsNoNumberFailsTheExchange) {
  Item(sample::kCountEdit)->SetWindowText(u"");
  EXPECT_FALSE(dialog.UpdateData(TRUE));
  // The failed conversion leaves the member at its earlier value, 3, instead of storing 0.
  EXPECT_EQ(dialog.countValue, 3);
}

TEST_F(DialogTest, OnlyTheUsersChoiceInAComboBoxIsASelectionChange) {
  EXPECT_EQ(ui::test::Dump(&dialog.choice).find("items=[Basic|Fast|Medium]") != std::string::npos, true);
  dialog.events.clear();
  // A selection made by the program changes the box without telling the parent; only the simulated
  // user's choice below records an event.
  dialog.choice.SetCurSel(2);
  EXPECT_TRUE(dialog.events.empty());
  ui::test::ChooseComboItem(&dialog.choice, 1);
  EXPECT_EQ(dialog.events, std::vector<std::string>{"choice 1"});
}

TEST_F(DialogTest, AScreenshotIsAPngOfTheDialogsClientArea) {
  std::string path = ScreenshotFile("sample_dialog.png");
  ASSERT_TRUE(ui::test::Screenshot(&dialog, path));
  std::string png = ReadFile(path);
  // The height read below ends at byte 23, so a shorter file must stop the test here.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // PNG stores numbers with the highest byte first: 0, 0, 1, 144 gives 256 + 144 = 400. The casts
  // keep bytes above 127 from turning negative before the shift. Width is at offset 16 and height
  // at 20, after the signature and the header chunk's length and type.
  auto be32 = [&](size_t at) {
    return (static_cast<uint8_t>(png[at]) << 24) | (static_cast<uint8_t>(png[at + 1]) << 16) |
           (static_cast<uint8_t>(png[at + 2]) << 8) | static_cast<uint8_t>(png[at + 3]);
  };
  CRect client;
  dialog.GetClientRect(&client);
  EXPECT_EQ(be32(16), static_cast<uint32_t>(client.Width()));
  EXPECT_EQ(be32(20), static_cast<uint32_t>(client.Height()));
}

// ---- Modal loops ----

class ModalTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  }
  void TearDown() override {
    owner.DestroyWindow();
    UiTest::TearDown();
  }
  CWnd owner;
};

TEST_F(ModalTest, AModalDialogDisablesOnlyItsOwnerAndReturnsTheButtonThatEndedIt) {
  SampleDialog dialog;
  dialog.m_pParentWnd = &owner;
  // Starts as true so that a handler that never ran fails the check below.
  bool ownerEnabledInside = true;
  ui::test::OnNextModal([&](CDialog *open) {
    ownerEnabledInside = owner.IsWindowEnabled();
    EXPECT_TRUE(open->IsWindowEnabled());
    auto *sampleDialog = static_cast<SampleDialog *>(open);
    sampleDialog->name.SetSel(0, -1);
    ui::test::Type(&sampleDialog->name, u"Elm");
    ui::test::Click(open->GetDlgItem(IDOK));
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_EQ(dialog.nameValue, CString(u"Elm"));
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(ModalTest, TheModalLoopKeepsServingPostedMessagesAndTimers) {
  SampleDialog dialog;
  dialog.m_pParentWnd = &owner;
  ui::test::OnNextModal([&](CDialog *open) {
    static_cast<SampleDialog *>(open)->events.clear();
    // Posted, not sent, so it waits in the queue; advancing the clock has to deliver it as well as
    // fire the timer.
    open->PostMessage(WM_COMMAND, MAKEWPARAM(sample::kApply, BN_CLICKED), 0);
    ui::test::AdvanceClock(sample::kTickMs);
    EXPECT_EQ(static_cast<SampleDialog *>(open)->ticks, 1);
    EXPECT_EQ(static_cast<SampleDialog *>(open)->events, std::vector<std::string>{"apply"});
    // This one ends the dialog, and its id becomes the result of DoModal.
    open->PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(ModalTest, AModalDialogDestroyedWithItsOwnerEndsItsLoop) {
  SampleDialog dialog;
  dialog.m_pParentWnd = &owner;
  // No button is pressed here: the dialog goes with its owner, and the loop must still return,
  // with IDCANCEL.
  ui::test::OnNextModal([&](CDialog *) { owner.DestroyWindow(); });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}

// Global because a reporter stays installed until the next UiTest::SetUp replaces it, so it must
// not refer to a finished test's locals.
std::vector<std::string> g_failures;

TEST_F(ModalTest, AModalLoopWithoutAQueuedHandlerIsReportedAndCancelled) {
  g_failures.clear();
  // Replaces the fixture's reporter, which would turn the expected report into a failure of this
  // test.
  ui::test::SetFailureReporter([](const std::string &message) { g_failures.push_back(message); });
  SampleDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_EQ(g_failures.size(), 1u);
  EXPECT_NE(g_failures[0].find("no handler"), std::string::npos);
}

TEST_F(ModalTest, AModalDialogLeftOpenAfterItsHandlerIsReportedAndCancelled) {
  g_failures.clear();
  ui::test::SetFailureReporter([](const std::string &message) { g_failures.push_back(message); });
  ui::test::SetModalWatchdog(50);
  SampleDialog dialog;
  dialog.m_pParentWnd = &owner;
  ui::test::OnNextModal([](CDialog *) {});
  const INT_PTR result = dialog.DoModal();
  // Restored before any assertion, since a failing ASSERT returns at once and would leave the
  // short limit to later tests. That is why the result is kept in a variable.
  ui::test::SetModalWatchdog(20000);
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(g_failures.size(), 1u);
  EXPECT_NE(g_failures[0].find("left waiting"), std::string::npos);
}

// The watchdog of a dialog that ended is not left pending on the
// application for its whole timeout (the memory of many openings).
TEST_F(ModalTest, AModalDialogsWatchdogEndsWithTheDialog) {
  QObject *dispatcher = QAbstractEventDispatcher::instance();
  ASSERT_NE(dispatcher, nullptr);
  ui::test::Pump();
  // Counts the objects owned by the event dispatcher. If each opening left one behind, three
  // openings would end at before + 3.
  const size_t before = dispatcher->children().size();
  for (int opening = 0; opening < 3; ++opening) {
    SampleDialog dialog;
    dialog.m_pParentWnd = &owner;
    ui::test::OnNextModal([](CDialog *open) { open->EndDialog(IDOK); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  ui::test::Pump();
  EXPECT_EQ(dispatcher->children().size(), before);
}

}  // namespace

namespace {

TEST_F(DialogTest, WmNextDlgCtlMovesTheFocusToTheControlGiven) {
  CWnd *count = dialog.GetDlgItem(sample::kCountEdit);
  dialog.GotoDlgCtrl(count);
  EXPECT_EQ(CWnd::GetFocus(), count);
  // The focus is on the other field by now, so this check cannot pass without a real move.
  dialog.GotoDlgCtrl(&dialog.name);
  EXPECT_EQ(CWnd::GetFocus(), &dialog.name);
}

}  // namespace

namespace {

constexpr UINT kEditNameTemplate = 170;
constexpr UINT kEditNameField = 1307;

TEST_F(UiTest, ADialogOpensFromTheProgramsLinkedTemplate) {
  CDialog dialog;
  ASSERT_TRUE(dialog.Create(kEditNameTemplate));
  CWnd *field = dialog.GetDlgItem(kEditNameField);
  ASSERT_NE(field, nullptr);
  EXPECT_NE(dynamic_cast<CEdit *>(field), nullptr);
  std::string dump = ui::test::Dump(&dialog);
  EXPECT_NE(dump.find("text=\"Edit Name\""), std::string::npos) << dump;
  // The button is listed as hidden because the dialog is created but not shown.
  EXPECT_NE(dump.find("OK\" hidden enabled default"), std::string::npos) << dump;
  EXPECT_EQ(LOWORD(dialog.GetDefID()), IDOK);
  CDialog missing;
  // An id without a template makes Create return FALSE.
  EXPECT_FALSE(missing.Create(0xFFF0));
  dialog.DestroyWindow();
}

}  // namespace
