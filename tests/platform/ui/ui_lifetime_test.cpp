// Lifetimes: a destroyed window gets none of the messages queued for it
// (their payloads go to the drop hook), its object is never reachable from
// its handle again, and PostNcDestroy runs only after the message during
// which the window was destroyed has returned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/msg/msg_queue.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_wnd.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

constexpr UINT kCloseYourself = WM_USER + 1;
constexpr UINT kPayload = WM_USER + 2;

std::vector<std::string> g_events;
int g_dropped = 0;

// Deletes itself in PostNcDestroy, as the program's modeless windows do.
class SelfDeletingWindow : public CWnd {
 public:
  ~SelfDeletingWindow() override { g_events.push_back("deleted"); }
  int payloads = 0;

 protected:
  LRESULT OnCloseYourself(WPARAM, LPARAM) {
    DestroyWindow();
    // Still alive: the message that destroyed the window has not returned.
    g_events.push_back(FromHandle(m_hWnd) == nullptr && m_hWnd == nullptr ? "detached, still alive" : "attached");
    return 0;
  }
  LRESULT OnPayload(WPARAM, LPARAM lParam) {
    delete reinterpret_cast<std::string *>(lParam);
    ++payloads;
    return 0;
  }
  void OnDestroy() { g_events.push_back("destroy"); }
  void OnNcDestroy() { g_events.push_back("ncdestroy"); }
  void PostNcDestroy() override {
    g_events.push_back("post-nc-destroy");
    delete this;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SelfDeletingWindow, CWnd)
  ON_MESSAGE(kCloseYourself, OnCloseYourself)
  ON_MESSAGE(kPayload, OnPayload)
  ON_WM_DESTROY()
  ON_WM_NCDESTROY()
END_MESSAGE_MAP()

void DropPayload(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message != kPayload) return;
  delete reinterpret_cast<std::string *>(lParam);
  ++g_dropped;
}

class LifetimeTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_events.clear();
    g_dropped = 0;
  }
  static SelfDeletingWindow *MakeWindow() {
    auto *window = new SelfDeletingWindow;
    EXPECT_TRUE(window->CreateEx(0, nullptr, u"self", WS_OVERLAPPED, CRect(0, 0, 100, 100), nullptr, 0));
    return window;
  }
};

TEST_F(LifetimeTest, PostNcDestroyRunsAfterTheMessageThatDestroyedTheWindowHasReturned) {
  SelfDeletingWindow *window = MakeWindow();
  HWND hwnd = window->m_hWnd;
  ASSERT_TRUE(PostMessageW(hwnd, kCloseYourself, 0, 0));
  ui::test::Pump();
  EXPECT_EQ(g_events, (std::vector<std::string>{"destroy", "ncdestroy", "detached, still alive", "post-nc-destroy",
                                                 "deleted"}));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
}

TEST_F(LifetimeTest, AWindowDestroyedOutsideAnyMessageIsDeletedBeforeDestroyWindowReturns) {
  SelfDeletingWindow *window = MakeWindow();
  window->DestroyWindow();
  EXPECT_EQ(g_events, (std::vector<std::string>{"destroy", "ncdestroy", "post-nc-destroy", "deleted"}));
}

TEST_F(LifetimeTest, MessagesQueuedForADestroyedWindowAreDroppedThroughItsHookAndNeverDelivered) {
  SelfDeletingWindow *window = MakeWindow();
  HWND hwnd = window->m_hWnd;
  ASSERT_TRUE(SetMessageDropHook(hwnd, DropPayload));
  // The first message destroys the window; the three behind it must not
  // reach the deleted object (ASan reports it if they do) and their strings
  // must be freed (LeakSanitizer reports them if not).
  ASSERT_TRUE(PostMessageW(hwnd, kCloseYourself, 0, 0));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(PostMessageW(hwnd, kPayload, 0, reinterpret_cast<LPARAM>(new std::string("payload"))));
  }
  ui::test::Pump();
  EXPECT_EQ(g_dropped, 3);
  EXPECT_EQ(g_events.back(), "deleted");
  auto *late = new std::string("late");
  EXPECT_FALSE(PostMessageW(hwnd, kPayload, 0, reinterpret_cast<LPARAM>(late)));
  delete late;
}

TEST_F(LifetimeTest, ChildControlsGoWithTheirParentAndTheirHandlesNoLongerMapToObjects) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_OVERLAPPED, CRect(0, 0, 200, 100), nullptr, 0));
  CButton button;
  CEdit edit;
  ASSERT_TRUE(button.Create(u"OK", WS_VISIBLE, CRect(0, 0, 50, 20), &parent, IDOK));
  ASSERT_TRUE(edit.Create(WS_VISIBLE, CRect(0, 30, 100, 50), &parent, 100));
  HWND handles[] = {button.m_hWnd, edit.m_hWnd};
  parent.DestroyWindow();
  for (HWND hwnd : handles) {
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
  }
  EXPECT_EQ(button.m_hWnd, nullptr);
  EXPECT_EQ(edit.m_hWnd, nullptr);
}

TEST_F(LifetimeTest, AnObjectThatGoesAwayFirstTakesItsWindowWithItWithoutPostNcDestroy) {
  HWND hwnd;
  {
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, u"scoped", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
    hwnd = window.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(hwnd));
  ui::test::Pump();
}

}  // namespace
