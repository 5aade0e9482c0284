// The menu bar a top-level window shows: opened by the mouse, its popups get
// WM_INITMENUPOPUP with their index before they show, show what the handler
// left, and post WM_COMMAND for the item chosen; the client area stays the
// area below the bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_menu_ids.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_dialog_units.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// Commands of the main window's menu.
constexpr UINT kRescan = 32828;
constexpr UINT kIdentify = 32826;
constexpr UINT kRestart = 32788;
constexpr UINT kLogs = 32849;
constexpr UINT kSummary = 32819;
constexpr UINT kStationList = 1038;
constexpr int kFilePopup = 0;
constexpr int kStationPopup = 1;
constexpr int kSettingsPopup = 2;

using Events = std::vector<std::string>;

// The main window as its menu handlers leave it: Identify grayed and Logs
// renamed when the Base Station popup opens, the Summary item checked.
class MainWindow : public CDialog {
 public:
  Events events;
  std::string openWhenInit = "unset";  // what the popup showed while WM_INITMENUPOPUP ran

 protected:
  void OnInitMenuPopup(CMenu *popup, UINT index, BOOL systemMenu) {
    CDialog::OnInitMenuPopup(popup, index, systemMenu);
    events.push_back("init " + std::to_string(index));
    openWhenInit = ui::test::OpenMenuText(this);
    if (index == kStationPopup) {
      popup->EnableMenuItem(kIdentify, MF_BYCOMMAND | MF_GRAYED);
      popup->ModifyMenu(kLogs, MF_BYCOMMAND | MF_STRING, kLogs, u"Log Messages");
    }
    if (index == kSettingsPopup) popup->CheckMenuItem(kSummary, MF_BYCOMMAND | MF_CHECKED);
  }
  void OnCommandRange(UINT id) { events.push_back("command " + std::to_string(id)); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MainWindow, CDialog)
ON_WM_INITMENUPOPUP()
ON_COMMAND_RANGE(32700, 32899, OnCommandRange)
END_MESSAGE_MAP()

class MenuBarTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(window.Create(IDD_MAIN_WINDOW));
    window.ShowWindow(SW_SHOW);
    ui::test::Pump();
  }
  void TearDown() override {
    window.DestroyWindow();
    UiTest::TearDown();
  }
  // Closes the open popup as a click elsewhere does.
  static void CloseMenu() {
    if (QWidget *popup = QApplication::activePopupWidget()) popup->close();
    ui::test::Pump();
  }
  // What the window adds around its client area: the frame's margins (the
  // same on every side here) and the bar.
  int BarHeight() {
    CRect outer, client;
    window.GetWindowRect(&outer);
    window.GetClientRect(&client);
    return (outer.Height() - client.Height()) - (outer.Width() - client.Width());
  }
  MainWindow window;
};

TEST_F(MenuBarTest, TheBarShowsTheTemplatesMenu) {
  EXPECT_EQ(ui::test::MenuBarText(&window), "&File|&Base Station|&Settings|&Help");
}

TEST_F(MenuBarTest, APopupOpensAfterInitMenuPopupWithItsIndexAndShowsWhatTheHandlerLeft) {
  struct Case {
    int index;
    std::string shown;
  };
  std::vector<Case> cases = {
      {kStationPopup,
       "&Assist Me...|&Manual Setup...|-|&Identify... (grayed)|&Restart...|&Upload Firmware...|"
       "Upload &Newest Firmware|Restore &Default Settings...|-|Manage &Profiles...|&Status|Log Messages|"
       "&Equivalent Network Password...|Add Wireless &Clients..."},
      {kSettingsPopup, "&Summary (checked)|&Wendock|&Internet|&Music|&Printers|&Disks|Ad&vanced"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    window.events.clear();
    ASSERT_TRUE(ui::test::ClickMenuBar(&window, c.index));
    EXPECT_EQ(window.events, Events{"init " + std::to_string(c.index)});
    EXPECT_EQ(window.openWhenInit, "") << "the popup showed before WM_INITMENUPOPUP";
    EXPECT_EQ(ui::test::OpenMenuText(&window), c.shown);
    CloseMenu();
  }
}

TEST_F(MenuBarTest, AltWithAMnemonicOpensItsPopupAndOtherKeysNothing) {
  struct Case {
    const char *name;
    UINT key;
    bool alt;
    Events events;
  };
  std::vector<Case> cases = {
      {"Alt+B", 'B', true, {"init 1"}},
      {"Alt+S", 'S', true, {"init 2"}},
      {"B alone", 'B', false, {}},
      {"Alt+Q marks nothing", 'Q', true, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    window.events.clear();
    ui::test::PressKey(window.GetDlgItem(kStationList), c.key, false, false, c.alt);
    EXPECT_EQ(window.events, c.events);
    EXPECT_EQ(ui::test::OpenMenuText(&window) != "", !c.events.empty());
    CloseMenu();
  }
}

TEST_F(MenuBarTest, AChosenItemPostsItsCommandAndAGrayedOneNothing) {
  ASSERT_TRUE(ui::test::ClickMenuBar(&window, kStationPopup));
  EXPECT_FALSE(ui::test::ClickMenuItem(&window, kIdentify)) << "grayed by the handler";
  EXPECT_FALSE(ui::test::ClickMenuItem(&window, kRescan)) << "not in the open popup";
  ASSERT_TRUE(ui::test::ClickMenuItem(&window, kRestart));
  EXPECT_EQ(ui::test::OpenMenuText(&window), "") << "the popup closes";
  ui::test::Pump();
  EXPECT_EQ(window.events, (Events{"init 1", "command 32788"}));

  window.events.clear();
  ASSERT_TRUE(ui::test::ClickMenuBar(&window, kFilePopup));
  ASSERT_TRUE(ui::test::ClickMenuItem(&window, kRescan));
  ui::test::Pump();
  EXPECT_EQ(window.events, (Events{"init 0", "command 32828"}));
}

TEST_F(MenuBarTest, ADisabledWindowsBarOpensNothing) {
  window.EnableWindow(FALSE);
  ui::test::ClickMenuBar(&window, kFilePopup);
  EXPECT_EQ(ui::test::OpenMenuText(&window), "");
  EXPECT_TRUE(window.events.empty());
  window.EnableWindow(TRUE);
  ASSERT_TRUE(ui::test::ClickMenuBar(&window, kFilePopup));
  EXPECT_EQ(window.events, Events{"init 0"});
}

// The same window with and without its bar: the client area and where the
// controls sit in it do not change; the window grows by the bar.
TEST_F(MenuBarTest, TheClientAreaIsTheAreaBelowTheBar) {
  const res::DialogTemplate *main = res::FindDialogTemplate(IDD_MAIN_WINDOW);
  ASSERT_NE(main, nullptr);
  CRect expected = ui::DialogRectToPixels(CRect(0, 0, main->cx, main->cy));

  window.SetWindowPos(nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);  // on the screen
  CRect client, outer, list;
  window.GetClientRect(&client);
  window.GetWindowRect(&outer);
  window.GetDlgItem(kStationList)->GetWindowRect(&list);
  window.ScreenToClient(&list);
  EXPECT_EQ(client.Size(), expected.Size());
  CPoint origin(0, 0);
  window.ClientToScreen(&origin);

  CMenu *menu = window.GetMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(window.SetMenu(nullptr));
  EXPECT_EQ(ui::test::MenuBarText(&window), "");
  CRect bareClient, bareOuter, bareList;
  window.GetClientRect(&bareClient);
  window.GetWindowRect(&bareOuter);
  window.GetDlgItem(kStationList)->GetWindowRect(&bareList);
  window.ScreenToClient(&bareList);
  EXPECT_EQ(bareClient, client);
  EXPECT_EQ(bareList, list);
  CPoint bareOrigin(0, 0);
  window.ClientToScreen(&bareOrigin);
  // The window kept its top left corner and lost the bar's height.
  int barHeight = outer.Height() - bareOuter.Height();
  EXPECT_GT(barHeight, 10);
  EXPECT_EQ(bareOuter, CRect(outer.left, outer.top, outer.right, outer.bottom - barHeight));
  EXPECT_EQ(bareOrigin, CPoint(origin.x, origin.y - barHeight));

  ASSERT_TRUE(window.SetMenu(menu));
  CRect again;
  window.GetClientRect(&again);
  EXPECT_EQ(again, client);
  EXPECT_EQ(ui::test::MenuBarText(&window), "&File|&Base Station|&Settings|&Help");
}

TEST_F(MenuBarTest, MovingTheWindowSizesTheClientAreaBelowTheBar) {
  int barHeight = BarHeight();
  ASSERT_GT(barHeight, 10);
  struct Case {
    const char *name;
    bool hidden;
  };
  for (const Case &c : {Case{"shown", false}, Case{"hidden", true}}) {
    SCOPED_TRACE(c.name);
    window.ShowWindow(c.hidden ? SW_HIDE : SW_SHOW);
    // Sizes include the window's frame, as GetWindowRect gives them; the
    // client area is what the frame and the bar leave.
    window.MoveWindow(20, 30, 600, 400);
    CRect moved, movedClient;
    window.GetWindowRect(&moved);
    window.GetClientRect(&movedClient);
    EXPECT_EQ(moved.Size(), CSize(600, 400));
    CSize frame(600 - movedClient.Width(), 400 - movedClient.Height());
    EXPECT_GE(frame.cy, barHeight);
    window.SetWindowPos(nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER);
    CRect sized;
    window.GetWindowRect(&sized);
    window.GetClientRect(&movedClient);
    EXPECT_EQ(sized, CRect(moved.TopLeft(), CSize(500, 300)));
    EXPECT_EQ(movedClient, CRect(0, 0, 500 - frame.cx, 300 - frame.cy));
    EXPECT_EQ(window.IsWindowVisible(), !c.hidden);
  }
}

TEST_F(MenuBarTest, DrawMenuBarShowsTheTopLevelAsTheProgramChangedIt) {
  HMENU menu = GetMenu(window.m_hWnd);
  ASSERT_NE(menu, nullptr);
  ModifyMenuW(menu, kSettingsPopup, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(GetSubMenu(menu, 2)),
              u"&Options");
  EnableMenuItem(menu, kStationPopup, MF_BYPOSITION | MF_GRAYED);
  EXPECT_EQ(ui::test::MenuBarText(&window), "&File|&Base Station|&Settings|&Help") << "until redrawn";
  EXPECT_TRUE(DrawMenuBar(window.m_hWnd));
  EXPECT_EQ(ui::test::MenuBarText(&window), "&File|&Base Station (grayed)|&Options|&Help");
  ui::test::ClickMenuBar(&window, kStationPopup);
  EXPECT_TRUE(window.events.empty()) << "a grayed popup does not open";

  // A popup added and one removed: the bar is built again.
  DeleteMenu(menu, kFilePopup, MF_BYPOSITION);
  AppendMenuW(menu, MF_STRING, kRescan, u"&Rescan!");
  EXPECT_TRUE(DrawMenuBar(window.m_hWnd));
  EXPECT_EQ(ui::test::MenuBarText(&window), "&Base Station (grayed)|&Options|&Help|&Rescan!");
  ASSERT_TRUE(ui::test::ClickMenuBar(&window, 3));
  ui::test::Pump();
  EXPECT_EQ(window.events, Events{"command 32828"}) << "a command on the bar itself";

  // The menu destroyed: the bar goes, the client area keeps its size.
  CRect client;
  window.GetClientRect(&client);
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_EQ(GetMenu(window.m_hWnd), nullptr);
  EXPECT_EQ(ui::test::MenuBarText(&window), "");
  CRect after;
  window.GetClientRect(&after);
  EXPECT_EQ(after, client);
}

TEST_F(MenuBarTest, APlainWindowGetsABarFromSetMenuAndAChildNone) {
  CWnd plain;
  ASSERT_TRUE(
      plain.CreateEx(0, nullptr, u"Plain", WS_POPUP | WS_CAPTION, CRect(10, 10, 210, 110), nullptr, 0));
  plain.ShowWindow(SW_SHOW);
  CWnd child;
  ASSERT_TRUE(child.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(5, 5, 50, 50), &plain, 1));
  EXPECT_TRUE(SetMenu(plain.m_hWnd, LoadMenuResource(IDR_CONFIG_MENU)));
  EXPECT_TRUE(SetMenu(child.m_hWnd, LoadMenuResource(IDR_CONFIG_MENU)));
  EXPECT_NE(ui::test::MenuBarText(&plain), "");
  EXPECT_EQ(ui::test::MenuBarText(&child), "");
  CRect client, childRect;
  plain.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 200, 100));
  child.GetWindowRect(&childRect);
  plain.ScreenToClient(&childRect);
  EXPECT_EQ(childRect, CRect(5, 5, 50, 50));
  DestroyMenu(GetMenu(child.m_hWnd));
  plain.DestroyWindow();
}

// The window system sees the frame that holds the bar: it shows the window's
// title, and closing it asks the window (WM_CLOSE; a dialog cancels).
TEST_F(MenuBarTest, TheWindowSystemsWindowCarriesTheTitleAndItsCloseReachesTheDialog) {
  window.SetWindowText(u"Renamed");
  QWidget *shown = nullptr;
  for (QWidget *top : QApplication::topLevelWidgets()) {
    if (top->isVisible()) {
      EXPECT_EQ(shown, nullptr) << "one window on the screen";
      shown = top;
    }
  }
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->windowTitle(), QString("Renamed"));
  shown->close();
  ui::test::Pump();
  EXPECT_TRUE(window.IsWindow());
  EXPECT_FALSE(window.IsWindowVisible());
  EXPECT_FALSE(shown->isVisible());
}

TEST_F(MenuBarTest, AScreenshotShowsTheBarAboveTheClientArea) {
  std::string path = ScreenshotFile("main_window_menu.png");
  ASSERT_TRUE(ui::test::Screenshot(&window, path));
  QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull());
  CRect client;
  window.GetClientRect(&client);
  int barHeight = BarHeight();
  EXPECT_EQ(image.size(), QSize(client.Width(), client.Height() + barHeight));
  // The bar's titles are drawn: dark pixels in the bar's strip.
  int dark = 0;
  for (int y = 0; y < barHeight; ++y) {
    for (int x = 0; x < 200; ++x) dark += qGray(image.pixel(x, y)) < 96;
  }
  EXPECT_GT(dark, 20);
}

}  // namespace
