// The program's dialogs walked with real Tab and Shift+Tab presses through
// the X server: each press moves the keyboard to another shown, enabled
// control of the dialog, never to none, a hidden or a disabled one, and a
// round of presses reaches every tab stop; Escape then cancels the dialog.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/editing/edit_string_dialog.h"
#include "app/firmware_upload/choose_other_dialog.h"
#include "assistant/mini/edit_time_restrictions_dialog.h"
#include "assistant/pages/network_password_dialog.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "manual/import_dialog/import_dialog.h"
#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/temp_user_folders.h"
#include "tests/support/x_test_input.h"
#include "utility/preferences_dialog/wu_prefs_dialog.h"
#include "utility/startup/about_dialog.h"

namespace {

// Counts the releases of Tab, so that a test waits for each press it sent.
class TabReleases : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject *object, QEvent *event) override {
    if (event->type() == QEvent::KeyRelease && object == QApplication::focusWidget()) {
      const int key = static_cast<QKeyEvent *>(event)->key();
      if (key == Qt::Key_Tab || key == Qt::Key_Backtab) ++count;
    }
    return false;
  }
};

// Shown and enabled, and so is every window between it and the dialog.
bool Reachable(CWnd *dialog, CWnd *control) {
  for (CWnd *window = control; window && window != dialog; window = window->GetParent()) {
    if (!(window->GetStyle() & WS_VISIBLE) || !window->IsWindowEnabled()) return false;
  }
  return true;
}

// The reachable tab stops of the dialog, looking into its child dialogs.
void CollectTabStops(CWnd *dialog, CWnd *window, std::set<HWND> *stops) {
  for (CWnd *child = window->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    if ((child->GetStyle() & WS_TABSTOP) && Reachable(dialog, child)) stops->insert(child->m_hWnd);
    CollectTabStops(dialog, child, stops);
  }
}

std::string Describe(CWnd *control) {
  if (!control) return "no control";
  CString text;
  control->GetWindowText(text);
  return "control " + std::to_string(control->GetDlgCtrlID()) + " \"" + text.ToUtf8() + "\"";
}

struct DialogCase {
  const char *name;
  // Shows the dialog modally and returns what it ended with.
  std::function<INT_PTR()> run;
};

class DialogTabOrderX11Test : public UiTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test runs it under Xvfb)";
    UiTest::SetUp();
    ASSERT_TRUE(input_.Ok()) << "no XTest extension";
    qApp->installEventFilter(&releases_);
    prepared_ = true;
  }
  void TearDown() override {
    if (prepared_) qApp->removeEventFilter(&releases_);
    UiTest::TearDown();
  }

  // One press of Tab (Shift+Tab when back), once the program has it.
  void PressTab(bool back) {
    const int before = releases_.count;
    input_.Key(XK_Tab, back);
    ASSERT_TRUE(WaitForWindowSystem([&] { return releases_.count > before; })) << "the Tab never arrived";
  }

  // Walks the open dialog both ways, then cancels it with Escape.
  void Walk(CDialog *open) {
    const uintptr_t window = ui::test::NativeWindowId(open);
    ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == window; }))
        << "the dialog never took the keyboard";
    std::set<HWND> stops;
    CollectTabStops(open, open, &stops);
    ASSERT_FALSE(stops.empty());
    for (bool back : {false, true}) {
      SCOPED_TRACE(back ? "Shift+Tab" : "Tab");
      std::set<HWND> reached;
      CWnd *last = CWnd::GetFocus();
      // Two rounds: the first may start anywhere in the order.
      for (size_t press = 0; press < 2 * stops.size(); ++press) {
        PressTab(back);
        CWnd *focus = CWnd::GetFocus();
        ASSERT_TRUE(focus && focus != open && open->IsChild(focus))
            << "press " << press << ": the keyboard went to " << Describe(focus);
        EXPECT_TRUE(Reachable(open, focus)) << "press " << press << ": " << Describe(focus) << " is hidden or disabled";
        if (stops.size() > 1) {
          EXPECT_NE(focus, last) << "press " << press << ": the keyboard stayed on " << Describe(focus);
        }
        last = focus;
        reached.insert(focus->m_hWnd);
      }
      for (HWND stop : stops) EXPECT_TRUE(reached.count(stop)) << Describe(CWnd::FromHandle(stop)) << " never reached";
    }
    input_.Key(XK_Escape);
  }

  void Check(const DialogCase &c) {
    SCOPED_TRACE(c.name);
    ui::test::OnNextModal([this](CDialog *open) { Walk(open); });
    EXPECT_EQ(c.run(), IDCANCEL) << "Escape did not cancel";
  }

  TempUserFolders folders_;
  XTestInput input_;
  TabReleases releases_;
  bool prepared_ = false;
};

TEST_F(DialogTabOrderX11Test, EveryPressReachesAnotherShownControlAndEscapeCancels) {
  KVOwned codes(KVArrayCreateStandard());
  for (const char *code : {"raNm", "acTa", "tACL"})
    KVArrayAppendValue(codes.get(), KVOwned(KVStringCreateWithCString(nullptr, code, kKVStringEncodingUTF8)).get());
  const DialogCase cases[] = {
      {"text entry",
       [] {
         EditStringDialog dialog;
         dialog.text = "Office";
         return dialog.DoModal();
       }},
      {"configure other", [] { return ChooseOtherDialog().DoModal(); }},
      {"network password", [] { return CNetworkPasswordDlg(CString("Barn"), 4, nullptr).DoModal(); }},
      {"alert with a check box",
       [] {
         ErrorDialog alert;
         alert.title = u"Warning";
         alert.message = u"Disconnect every user?";
         alert.showCancel = true;
         alert.checkboxTitle = u"Don't ask again";
         return alert.DoModal();
       }},
      {"time restriction, between two times",
       [] { return EditTimeRestrictionsDialog(nullptr, "days=mtwtf--;t=9-17").DoModal(); }},
      {"import", [&codes] { return ImportDialog(nullptr, nullptr, nullptr, codes.get(), nullptr).DoModal(); }},
      {"preferences", [] { return WUPrefsDialog().DoModal(); }},
      {"about", [] { return AboutDialog().DoModal(); }},
  };
  for (const DialogCase &c : cases) Check(c);
}

}  // namespace
