// Menus: a dialog's menu bar from its template, items enabled and renamed on
// WM_INITMENUPOPUP, popup menus tracked with TPM_RETURNCMD, the menu calls,
// and accelerator tables through TranslateAccelerator and real key presses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/platform/ui/sample_dialog.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

// Ids of the program's main-window menu (137), its accelerators (147) and
// the station context menu (547).
constexpr UINT kMainMenu = 137;
// The tests name commands by number, so an id here has to match the menu and accelerator
// resources; a mismatch shows up as a command that is not found or a different number in the event
// log.
constexpr UINT kMainKeys = 147;
constexpr UINT kContextMenu = 547;
constexpr UINT kRescan = 32828;
constexpr UINT kIdentify = 32826;
constexpr UINT kLogs = 32849;
constexpr UINT kRestart = 32788;
constexpr UINT kField = 1001;

// The template is built once, on the first call, and lives until the program ends, so the pointer
// that SetUp gives to CreateIndirect stays valid for each test's dialog.
const res::DialogTemplate &MenuDialogTemplate() {
  static const res::DialogTemplate t = [] {
    res::DialogTemplate made;
    made.id = 9101;
    made.caption = u"Menus";
    made.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    made.cx = 200;
    made.cy = 100;
    made.menuId = kMainMenu;
    made.controls = {sample::Control(u"EDIT", kField, u"", WS_BORDER | WS_TABSTOP, 7, 7, 100, 12)};
    return made;
  }();
  return t;
}

// Grays Identify and renames the Logs item whenever the Base Station popup
// (index 1) opens, as the main window does; takes accelerators first.
class MenuDialog : public CDialog {
 public:
  // Openings and commands share one log, so a comparison with it checks their order and also fails
  // on a call nobody expected.
  std::vector<std::string> events;
  bool grayRescan = false;

  // Returning TRUE ends the handling of the message: a key that is an accelerator never goes on to
  // the control that has the focus.
  BOOL PreTranslateMessage(MSG *msg) override {
    if (TranslateAcceleratorW(m_hWnd, keys, msg)) return TRUE;
    return CDialog::PreTranslateMessage(msg);
  }
  // Loaded while the object is constructed, before there is a window; SetUp checks the handle
  // before it creates the dialog.
  HACCEL keys = LoadAcceleratorsResource(kMainKeys);

 protected:
  // The base class runs first, so nothing it does to the popup can undo the states set below it.
  void OnInitMenuPopup(CMenu *popup, UINT index, BOOL systemMenu) {
    CDialog::OnInitMenuPopup(popup, index, systemMenu);
    events.push_back("init " + std::to_string(index));
    if (index == 1) {
      popup->EnableMenuItem(kIdentify, MF_BYCOMMAND | MF_GRAYED);
      // The second kLogs is the item's new id. Passing the same one keeps the item findable by
      // command, which the next opening of the popup relies on.
      popup->ModifyMenu(kLogs, MF_BYCOMMAND | MF_STRING, kLogs, u"Log Messages");
    }
    // Both states are written, so an item grayed at one opening is enabled again at the next once
    // grayRescan is false. A popup shown by TrackPopupMenu also arrives with index 0 and passes
    // through here.
    if (index == 0) popup->EnableMenuItem(kRescan, MF_BYCOMMAND | (grayRescan ? MF_GRAYED : MF_ENABLED));
  }
  // A range handler is given only the id, so the source comes from the message being handled: the
  // high word of wParam is 0 for a menu and 1 for an accelerator, as in "command 32828 from 1".
  void OnCommandRange(UINT id) {
    const MSG *current = GetCurrentMessage();
    events.push_back("command " + std::to_string(id) + " from " + std::to_string(HIWORD(current->wParam)));
  }
  DECLARE_MESSAGE_MAP()
};

// The range takes in each command the tests expect, from 32788 to 32849, so one handler logs them
// all.
BEGIN_MESSAGE_MAP(MenuDialog, CDialog)
ON_WM_INITMENUPOPUP()
ON_COMMAND_RANGE(32700, 32899, OnCommandRange)
END_MESSAGE_MAP()

class MenuTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_NE(dialog.keys, nullptr);
    ASSERT_TRUE(dialog.CreateIndirect(&MenuDialogTemplate()));
    dialog.ShowWindow(SW_SHOW);
    // Messages queued by creating and showing the dialog are handled here, before the test body
    // starts.
    ui::test::Pump();
  }
  void TearDown() override {
    dialog.DestroyWindow();
    EXPECT_EQ(ui::test::PendingPopupMenus(), 0u) << "a queued popup choice was never used";
    UiTest::TearDown();
  }
  MenuDialog dialog;
};

using Events = std::vector<std::string>;

// The item keeps its template text until its popup opens: the first read gives "&Logs and
// Statistics", the read after the choices gives "Log Messages".
TEST_F(MenuTest, TheTemplatesMenuBarIsEnabledAndRenamedOnInitMenuPopup) {
  HMENU bar = GetMenu(dialog.m_hWnd);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetMenuItemCount(bar), 4);
  CString logs;
  CMenu::FromHandle(bar)->GetMenuString(kLogs, logs, MF_BYCOMMAND);
  EXPECT_EQ(logs, CString(u"&Logs and Statistics"));

  // A choice opens the popup before it looks at the item. The refused one therefore still logs
  // "init 1" but no command, which is why the expected list has two openings and one command.
  EXPECT_FALSE(ui::test::ChooseMenuCommand(&dialog, 1, kIdentify)) << "grayed when the popup opened";
  EXPECT_TRUE(ui::test::ChooseMenuCommand(&dialog, 1, kLogs));
  EXPECT_EQ(dialog.events, (Events{"init 1", "init 1", "command 32849 from 0"}));
  CMenu::FromHandle(bar)->GetMenuString(kLogs, logs, MF_BYCOMMAND);
  EXPECT_EQ(logs, CString(u"Log Messages"));
  EXPECT_EQ(GetMenuState(bar, kIdentify, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
}

TEST_F(MenuTest, TrackPopupMenuReturnsTheChosenCommandAfterInitMenuPopup) {
  CMenu context;
  ASSERT_TRUE(context.LoadMenu(kContextMenu));
  CMenu *popup = context.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  // With TPM_RETURNCMD the call returns the chosen id, or 0 when dismissed, and sends no command.
  // Without it the call returns TRUE and the id arrives as a WM_COMMAND.
  struct Case {
    const char *name;
    UINT pick;
    UINT flags;
    UINT returned;
    Events events;
  };
  std::vector<Case> cases = {
      {"chosen", kRestart, TPM_RETURNCMD | TPM_RIGHTBUTTON, kRestart, {"init 0"}},
      {"dismissed", 0, TPM_RETURNCMD, 0, {"init 0"}},
      {"posted", kRestart, 0, TRUE, {"init 0", "command 32788 from 0"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    dialog.events.clear();
    UINT seenItems = 0;
    // The choice has to be queued before TrackPopupMenu, which does not return until the menu is
    // answered. The references the lambda holds are valid because it runs inside that call.
    ui::test::OnNextPopupMenu([&](CMenu *menu) {
      seenItems = static_cast<UINT>(menu->GetMenuItemCount());
      return c.pick;
    });
    EXPECT_EQ(static_cast<UINT>(popup->TrackPopupMenu(c.flags, 10, 10, &dialog)), c.returned);
    // The "posted" case needs this: its WM_COMMAND waits in the queue, and without pumping only
    // "init 0" would be logged.
    ui::test::Pump();
    EXPECT_EQ(dialog.events, c.events);
    EXPECT_EQ(seenItems, 7u) << "six commands and a separator";
  }
  // A grayed item cannot be chosen.
  popup->EnableMenuItem(kRestart, MF_BYCOMMAND | MF_GRAYED);
  // The dialog changes only Rescan when index 0 opens, so the graying done above survives the
  // opening. The result 0 is the same as for a dismissed menu.
  ui::test::OnNextPopupMenu([](CMenu *) { return kRestart; });
  EXPECT_EQ(popup->TrackPopupMenu(TPM_RETURNCMD, 0, 0, &dialog), 0);
}

// TranslateAcceleratorW is called directly here, without the dialog's PreTranslateMessage, so its
// return value can be checked apart from the commands it sends.
TEST_F(MenuTest, AcceleratorsNeedExactlyTheirModifiersAndRespectGrayedItems) {
  struct Case {
    const char *name;
    UINT key;
    bool control;
    bool shift;
    bool grayRescan;
    bool translated;
    Events events;
  };
  // The same key with other modifiers is another entry: Ctrl+O gives 32802, Ctrl+Shift+O gives
  // 32814. A grayed item still uses up its key, so the last case counts as translated but logs
  // only the opening that let the window gray it.
  std::vector<Case> cases = {
      {"Ctrl+R", 'R', true, false, false, true, {"init 0", "command 32828 from 1"}},
      {"Ctrl+Shift+O", 'O', true, true, false, true, {"init 0", "command 32814 from 1"}},
      {"Ctrl+O", 'O', true, false, false, true, {"init 0", "command 32802 from 1"}},
      {"Ctrl+Shift+R is no entry", 'R', true, true, false, false, {}},
      {"R alone", 'R', false, false, false, false, {}},
      {"grayed Rescan", 'R', true, false, true, true, {"init 0"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    dialog.events.clear();
    dialog.grayRescan = c.grayRescan;
    // The message carries only the key; the modifiers are read from the key state. Both are set in
    // each round so that none is left over from the case before.
    ui::test::SetKeyState(VK_CONTROL, c.control);
    ui::test::SetKeyState(VK_SHIFT, c.shift);
    MSG msg{dialog.m_hWnd, WM_KEYDOWN, c.key, 1, 0, {0, 0}, 0};
    EXPECT_EQ(TranslateAcceleratorW(dialog.m_hWnd, dialog.keys, &msg) != 0, c.translated);
    EXPECT_EQ(dialog.events, c.events);
  }
}

// The key goes to the edit field, yet the table belongs to the dialog, so this passes only if the
// dialog's PreTranslateMessage sees messages meant for its children.
TEST_F(MenuTest, AKeyPressedInAControlReachesTheDialogsAccelerators) {
  CWnd *field = dialog.GetDlgItem(kField);
  field->SetFocus();
  ui::test::PressKey(field, 'I', /*control=*/true);
  EXPECT_EQ(dialog.events, (Events{"init 0", "command 32803 from 1"}));
  // A key that is down sets the top bit of the returned SHORT, which makes it negative.
  EXPECT_LT(GetKeyState(VK_CONTROL), 0) << "the key state follows the key's modifiers";
}

TEST_F(MenuTest, MenusAreBuiltAndChangedByCommandAndByPosition) {
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 1, u"One");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING | MF_GRAYED, 3, u"Three");
  // Inserting at position 0 moves the others down: Zero, One, the separator and Three now stand at
  // 0 to 3.
  menu.InsertMenu(0, MF_BYPOSITION | MF_STRING, 0, u"Zero");
  EXPECT_EQ(menu.GetMenuItemCount(), 4);
  EXPECT_EQ(menu.GetMenuItemID(0), 0u);
  EXPECT_EQ(menu.GetMenuItemID(2), 0u) << "a separator's id";
  EXPECT_EQ(menu.EnableMenuItem(3, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED) << "the previous state";
  // MF_ENABLED is 0, so a missing item needs a result of its own, -1, to differ from one that was
  // enabled.
  EXPECT_EQ(::EnableMenuItem(menu, 99, MF_BYCOMMAND), -1) << "no such item";
  menu.CheckMenuItem(1, MF_BYCOMMAND | MF_CHECKED);
  EXPECT_EQ(menu.GetMenuState(1, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  // Position 2 is the separator, which has no command id to delete it by; Three moves up into its
  // place.
  EXPECT_TRUE(menu.DeleteMenu(2, MF_BYPOSITION));
  EXPECT_EQ(menu.GetMenuItemCount(), 3);
  EXPECT_EQ(menu.GetMenuItemID(2), 3u);
  // The handle is copied first so the destroyed menu can still be named without asking the CMenu
  // object for it.
  HMENU handle = menu.m_hMenu;
  menu.DestroyMenu();
  EXPECT_EQ(GetMenuItemCount(handle), -1) << "a destroyed menu is no menu";
}

}  // namespace
