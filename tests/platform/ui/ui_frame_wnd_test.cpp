// CFrameWnd: closing destroys the frame, and destroying the main frame ends
// the run loop; popups of the frame grey the items no handler takes. The
// notification-area icon's context menu is built by its window as it opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

// Drives a CFrameWnd subclass through its message map, checking what the user would see in a popup
// menu and what is left once the frame is gone. Update handlers and the mere presence of a command
// handler decide which items are enabled, and picked commands land in the frame's own list. The
// tests create the frame with new and do not delete it: destroying its window, directly or through
// WM_CLOSE, makes the object delete itself, so its pointer must not be used after that.
constexpr UINT kHandled = 2001, kUpdatedOff = 2002, kUnhandled = 2003, kRangeFirst = 2010;
constexpr UINT kBuildMenu = WM_USER + 40;

class Frame : public CFrameWnd {
 public:
  std::vector<UINT> commands;
  HMENU contextMenu = nullptr;
  bool *destroyed = nullptr;
  ~Frame() override {
    // The frame deletes itself, so a test learns of it through this pointer into its own stack;
    // the bool has to outlive the frame.
    if (destroyed) *destroyed = true;
    if (contextMenu) DestroyMenu(contextMenu);
  }

 protected:
  void OnHandled() { commands.push_back(kHandled); }
  void OnUpdateOff(CCmdUI *ui) { ui->Enable(FALSE); }
  void OnRange(UINT id) { commands.push_back(id); }
  // The frame keeps owning the menu it returns: the next opening destroys the previous one and the
  // destructor destroys the last.
  LRESULT OnBuildMenu(WPARAM, LPARAM) {
    if (contextMenu) DestroyMenu(contextMenu);
    contextMenu = CreatePopupMenu();
    AppendMenuW(contextMenu, MF_STRING, kUnhandled, u"Nobody");
    AppendMenuW(contextMenu, MF_STRING, kRangeFirst + 1, u"Ranged");
    return reinterpret_cast<LRESULT>(contextMenu);
  }
  DECLARE_MESSAGE_MAP()
};

// kUpdatedOff has a command handler as well as an update handler, so it is greyed by the update
// and not for want of a handler. kUnhandled has no entry, and the range takes 2010 to 2015, both
// ends included.
BEGIN_MESSAGE_MAP(Frame, CFrameWnd)
  ON_COMMAND(kHandled, OnHandled)
  ON_UPDATE_COMMAND_UI(kUpdatedOff, OnUpdateOff)
  ON_COMMAND(kUpdatedOff, OnHandled)
  ON_COMMAND_RANGE(kRangeFirst, kRangeFirst + 5, OnRange)
  ON_MESSAGE(kBuildMenu, OnBuildMenu)
END_MESSAGE_MAP()

using FrameTest = UiTest;

TEST_F(FrameTest, APopupGreysTheItemsNoHandlerTakes) {
  auto *frame = new Frame;
  ASSERT_TRUE(frame->Create(nullptr, u"frame"));
  EXPECT_FALSE(frame->IsWindowVisible());  // hidden unless asked
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kHandled, u"Handled");
  AppendMenuW(menu, MF_STRING, kUpdatedOff, u"Handled, updated off");
  // Appended greyed although OnRange takes 2015, to show that opening the popup also enables
  // items.
  AppendMenuW(menu, MF_STRING | MF_GRAYED, kRangeFirst + 5, u"Ranged, greyed before");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kUnhandled, u"Nobody");
  std::vector<UINT> enabled;
  // Has to be set before TrackPopupMenu opens the menu; the value the callback returns is the
  // user's pick.
  ui::test::OnNextPopupMenu([&](CMenu *shown) {
    for (UINT id : {kHandled, kUpdatedOff, kRangeFirst + 5, kUnhandled})
      if (!(shown->GetMenuState(id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED))) enabled.push_back(id);
    return kRangeFirst + 5;
  });
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, frame->m_hWnd, nullptr), static_cast<BOOL>(kRangeFirst + 5));
  EXPECT_EQ(enabled, (std::vector<UINT>{kHandled, kRangeFirst + 5}));
  DestroyMenu(menu);
  frame->DestroyWindow();
}

TEST_F(FrameTest, ClosingDestroysTheFrameAndTheMainFrameEndsTheLoop) {
  CWinApp app;
  bool destroyed = false;
  auto *frame = new Frame;
  frame->destroyed = &destroyed;
  ASSERT_TRUE(frame->Create(nullptr, u"main"));
  app.m_pMainWnd = frame;
  // Copied now, because the frame's memory is gone once Run returns.
  HWND hwnd = frame->m_hWnd;
  // Posted rather than sent, so that the frame closes from inside the loop it is to end.
  frame->PostMessage(WM_CLOSE);
  EXPECT_EQ(app.Run(), 0);  // returns: the loop ended
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(destroyed);  // the frame deleted itself
  EXPECT_EQ(app.m_pMainWnd, nullptr);

  // Another frame closing leaves the loop alone.
  ui::test::Prepare();
  auto *other = new Frame;
  ASSERT_TRUE(other->Create(nullptr, u"other"));
  HWND otherHwnd = other->m_hWnd;
  other->SendMessage(WM_CLOSE);
  EXPECT_FALSE(IsWindow(otherHwnd));
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(FrameTest, TheIconsContextMenuIsBuiltByItsWindowAsItOpens) {
  auto *frame = new Frame;
  ASSERT_TRUE(frame->Create(nullptr, u"tray owner"));
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = frame->m_hWnd;
  data.uID = 7;
  data.uFlags = NIF_MESSAGE | NIF_TIP;
  data.uCallbackMessage = WM_USER + 41;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  auto nothing = [](CMenu *) { return 0u; };
  EXPECT_FALSE(ui::test::OpenTrayIconMenu(frame->m_hWnd, 7, nothing));  // no menu named yet
  EXPECT_FALSE(SetTrayIconMenuMessage(frame->m_hWnd, 8, kBuildMenu));  // no such icon
  ASSERT_TRUE(SetTrayIconMenuMessage(frame->m_hWnd, 7, kBuildMenu));

  std::vector<UINT> states;
  // The pick is captured by value, since the parameter is gone by the time the menu opens.
  auto chooser = [&](UINT pick) {
    return [&states, pick](CMenu *menu) {
      states = {menu->GetMenuState(kUnhandled, MF_BYCOMMAND), menu->GetMenuState(kRangeFirst + 1, MF_BYCOMMAND)};
      return pick;
    };
  };
  ASSERT_TRUE(ui::test::OpenTrayIconMenu(frame->m_hWnd, 7, chooser(kUnhandled)));
  ui::test::Pump();
  EXPECT_TRUE(states[0] & MF_GRAYED);  // WM_INITMENUPOPUP came first
  EXPECT_FALSE(states[1] & MF_GRAYED);
  EXPECT_TRUE(frame->commands.empty());  // a greyed item cannot be picked
  ASSERT_TRUE(ui::test::OpenTrayIconMenu(frame->m_hWnd, 7, chooser(kRangeFirst + 1)));
  ui::test::Pump();
  EXPECT_EQ(frame->commands, (std::vector<UINT>{kRangeFirst + 1}));
  frame->DestroyWindow();
}

}  // namespace
