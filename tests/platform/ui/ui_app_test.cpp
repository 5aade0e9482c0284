// The application object: its run loop serves the message queue, WM_QUIT
// ends it from inside a modal loop, and its message map takes the Help
// command that windows do not handle.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "platform/ui/ui_host.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

// Drives the application object through AfxWinMain, a key press and command updates. TestApp and
// MainWindow record what reaches them: InitInstance posts a message to the main window, whose
// handler opens a modal dialog within the run loop, so a quit posted there has two loops to end.
// The other tests cover a quit taken before a dialog opens, the way of F1 up to the application,
// the palette that windows share, and handlers that set a button's state.
constexpr UINT kOpenModal = WM_USER + 30;
constexpr int kExitCode = 3;

res::DialogTemplate SmallTemplate() {
  res::DialogTemplate t;
  t.caption = u"Question";
  t.style = WS_POPUP | WS_CAPTION;
  t.cx = 80;
  t.cy = 30;
  return t;
}

class MainWindow : public CWnd {
 public:
  INT_PTR modalResult = 0;

 protected:
  LRESULT OnOpenModal(WPARAM, LPARAM) {
    res::DialogTemplate dialogTemplate = SmallTemplate();
    CDialog dialog;
    dialog.InitModalIndirect(&dialogTemplate, this);
    // DoModal runs a loop of its own inside this handler; the result is kept in a member so that
    // the test can read it after AfxWinMain has returned.
    modalResult = dialog.DoModal();
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MainWindow, CWnd)
  ON_MESSAGE(kOpenModal, OnOpenModal)
END_MESSAGE_MAP()

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(u"Test") {}
  std::vector<std::string> calls;
  MainWindow main;
  int helps = 0;

  BOOL InitInstance() override {
    calls.push_back("init");
    if (!main.CreateEx(0, nullptr, u"main", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0)) return FALSE;
    m_pMainWnd = &main;
    // Posted rather than sent, so the dialog opens from the run loop, after InitInstance has
    // returned.
    main.PostMessage(kOpenModal);
    return TRUE;
  }
  int ExitInstance() override {
    calls.push_back("exit " + std::to_string(m_nExitCode));
    main.DestroyWindow();
    // The added 100 shows that AfxWinMain returns this method's result and not the bare quit code:
    // 3 becomes 103.
    return CWinApp::ExitInstance() + 100;
  }
  void WinHelp(DWORD_PTR, UINT) override { ++helps; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
  ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

using AppTest = UiTest;

TEST_F(AppTest, WmQuitFromInsideAModalLoopEndsItAndTheRunLoopWithTheExitCode) {
  TestApp app;
  // Set up before AfxWinMain, which returns only when both loops have ended. The callback never
  // calls EndDialog, so the IDCANCEL expected below can come only from the quit.
  ui::test::OnNextModal([](CDialog *) { PostQuitMessage(kExitCode); });
  char program[] = "wendock", first[] = "wdconfig://a", second[] = "My File.xml";
  char *argv[] = {program, first, second, nullptr};
  EXPECT_EQ(AfxWinMain(3, argv), kExitCode + 100);
  EXPECT_EQ(app.calls, (std::vector<std::string>{"init", "exit 3"}));
  EXPECT_EQ(app.main.modalResult, IDCANCEL);
  // The program's name is left out, and the argument with a space is put back in quotes;
  // m_arguments holds it without them.
  EXPECT_EQ(app.m_lpCmdLine, CString(u"wdconfig://a \"My File.xml\""));
  ASSERT_EQ(app.m_arguments.size(), 2u);
  EXPECT_EQ(app.m_arguments[1], CString(u"My File.xml"));
  EXPECT_EQ(AfxGetApp(), &app);
}

TEST_F(AppTest, WmQuitRetrievedOutsideAnyLoopDoesNotEndTheNextModalLoopAtOnce) {
  // No loop runs yet, so Pump is what takes this quit from the queue; DoModal below must then wait
  // for the callback's EndDialog.
  PostQuitMessage(1);
  ui::test::Pump();
  ui::test::Prepare();
  res::DialogTemplate dialogTemplate = SmallTemplate();
  CDialog dialog;
  dialog.InitModalIndirect(&dialogTemplate);
  bool handled = false;
  ui::test::OnNextModal([&](CDialog *open) {
    handled = true;
    open->EndDialog(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(handled);
}

TEST_F(AppTest, F1ThatNoWindowHandlesReachesTheApplicationsHelp) {
  TestApp app;
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, u"w", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE, CRect(0, 0, 50, 20), &window, 5));
  // Neither the edit nor its parent has a handler for help, so the key has to end in TestApp's
  // map, where ID_HELP leads to the WinHelp override that counts it.
  ui::test::PressKey(&edit, VK_F1);
  EXPECT_EQ(app.helps, 1);
  window.DestroyWindow();
}

// The style caches a button's pixmaps under its palette's key: a button of
// each new window with a palette of its own would add entries every time.
TEST_F(AppTest, ButtonsOfSuccessiveWindowsShareTheStylesPaletteAndItsKey) {
  const QPalette application = QApplication::palette();
  EXPECT_EQ(application, QApplication::style()->standardPalette());
  for (int window = 0; window < 2; ++window) {
    SCOPED_TRACE(window);
    res::DialogTemplate dialogTemplate = SmallTemplate();
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&dialogTemplate));
    CButton button;
    ASSERT_TRUE(button.Create(u"Cancel", BS_PUSHBUTTON | WS_VISIBLE, CRect(0, 0, 50, 14), &dialog, IDCANCEL));
    dialog.ShowWindow(SW_SHOW);
    ui::test::Pump();
    // Stricter than comparing colours: two equal palettes built separately have different cache
    // keys.
    EXPECT_EQ(ui::WidgetOf(button.m_hWnd)->palette().cacheKey(), application.cacheKey());
    EXPECT_EQ(ui::WidgetOf(dialog.m_hWnd)->palette().cacheKey(), application.cacheKey());
    dialog.DestroyWindow();
  }
}

// ---- Command UI ----

class CommandWindow : public CWnd {
 public:
  bool enabled = false;

 protected:
  void OnUpdateSave(CCmdUI *ui) { ui->Enable(enabled); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CommandWindow, CWnd)
  ON_UPDATE_COMMAND_UI(57603, OnUpdateSave)
END_MESSAGE_MAP()

TEST_F(AppTest, AnUpdateHandlerSetsTheStateOfTheCommandsButton) {
  CommandWindow window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, u"w", WS_OVERLAPPED, CRect(0, 0, 100, 100), nullptr, 0));
  CButton save;
  ASSERT_TRUE(save.Create(u"Save", WS_VISIBLE, CRect(0, 0, 50, 20), &window, 57603));
  // The button starts enabled, so the first round must disable it and the second enable it again.
  for (bool enabled : {false, true}) {
    window.enabled = enabled;
    CCmdUI state;
    state.m_nID = 57603;
    state.m_pOther = &save;
    EXPECT_TRUE(state.DoUpdate(&window));
    EXPECT_EQ(static_cast<bool>(save.IsWindowEnabled()), enabled);
  }
  // CommandWindow's map has no entry for 57604, so DoUpdate reports that nothing handled it.
  CCmdUI other;
  other.m_nID = 57604;
  EXPECT_FALSE(other.DoUpdate(&window));
  window.DestroyWindow();
}

}  // namespace
