// A timer set before a modal loop starts fires inside that loop, whether the
// loop was entered from a posted message or from another timer, with only the
// application's own loops serving the thread's messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

constexpr UINT kOpen = WM_USER + 30;
constexpr UINT_PTR kTick = 5;
constexpr UINT_PTR kOpenTimer = 9;
constexpr UINT kTickMs = 300;

res::DialogTemplate EmptyTemplate() {
  res::DialogTemplate t;
  t.caption = u"Waiting";
  t.style = WS_POPUP | WS_CAPTION;
  t.cx = 100;
  t.cy = 40;
  return t;
}

// Opens a modal dialog on kOpen or on its open timer; its tick ends the
// dialog when one is open.
class Opener : public CWnd {
 public:
  bool tickedWhileOpen = false;
  bool closed = false;

 protected:
  LRESULT OnOpen(WPARAM, LPARAM) {
    Open();
    return 0;
  }
  void OnTimer(UINT_PTR id) {
    if (id == kOpenTimer) {
      KillTimer(kOpenTimer);
      Open();
    } else if (id == kTick && open_) {
      tickedWhileOpen = true;
      open_->EndDialog(IDOK);
    }
  }
  DECLARE_MESSAGE_MAP()

 private:
  void Open() {
    res::DialogTemplate dialogTemplate = EmptyTemplate();
    CDialog dialog;
    dialog.InitModalIndirect(&dialogTemplate, this);
    open_ = &dialog;
    dialog.DoModal();
    open_ = nullptr;
    closed = true;
  }
  CDialog *open_ = nullptr;
};

BEGIN_MESSAGE_MAP(Opener, CWnd)
  ON_MESSAGE(kOpen, OnOpen)
  ON_WM_TIMER()
END_MESSAGE_MAP()

using ModalTimerTest = UiTest;

TEST_F(ModalTimerTest, ATimerSetBeforeAModalLoopFiresInsideIt) {
  struct Case {
    std::string enteredFrom;
    bool byTimer;
  };
  for (const Case &c : std::vector<Case>{{"a posted message", false}, {"a timer", true}}) {
    Opener opener;
    ASSERT_TRUE(opener.CreateEx(0, nullptr, u"opener", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
    opener.SetTimer(kTick, kTickMs);
    if (c.byTimer) {
      opener.SetTimer(kOpenTimer, kTickMs / 3);
    } else {
      opener.PostMessage(kOpen);
    }
    ui::test::OnNextModal([](CDialog *) {});  // left open: the tick ends it
    EXPECT_TRUE(ui::test::RunLoopUntil([&] { return opener.closed; }, 60000, kTickMs / 10)) << c.enteredFrom;
    EXPECT_TRUE(opener.tickedWhileOpen) << c.enteredFrom;
    opener.DestroyWindow();
  }
}

}  // namespace
