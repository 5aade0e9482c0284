// A modal dialog keeps receiving what a worker thread and another window
// post to it, in the order they were posted, inside its nested loop.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/sync/sync_object.h"
#include "platform/sync/sync_wait.h"
#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

// The test opens a modal dialog, posts to it from two sources and checks the order in which its
// handlers ran. A relay window posts on request, a worker thread posts directly, and two events
// force the turns between them, so exactly one order is correct. The handlers append to a single
// vector without a lock, because they run on the thread that owns the dialog. The finishing
// message is posted last, so the loop ends after the other messages were handled, and the vector
// is read after that.
constexpr UINT kFromWorker = WM_USER + 20;
constexpr UINT kFromWindow = WM_USER + 21;
constexpr UINT kRelay = WM_USER + 22;
constexpr UINT kFinish = WM_USER + 23;

res::DialogTemplate EmptyTemplate() {
  res::DialogTemplate t;
  t.caption = u"Busy";
  t.style = WS_POPUP | WS_CAPTION;
  t.cx = 100;
  t.cy = 40;
  return t;
}

class ListeningDialog : public CDialog {
 public:
  std::vector<std::string> received;

 protected:
  LRESULT OnWorker(WPARAM n, LPARAM) {
    received.push_back("worker " + std::to_string(n));
    return 0;
  }
  LRESULT OnWindow(WPARAM n, LPARAM) {
    received.push_back("window " + std::to_string(n));
    return 0;
  }
  LRESULT OnFinish(WPARAM, LPARAM) {
    EndDialog(IDOK);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ListeningDialog, CDialog)
  ON_MESSAGE(kFromWorker, OnWorker)
  ON_MESSAGE(kFromWindow, OnWindow)
  ON_MESSAGE(kFinish, OnFinish)
END_MESSAGE_MAP()

// Posts to the dialog when asked: the "other window".
class RelayWindow : public CWnd {
 public:
  HWND target = nullptr;

 protected:
  LRESULT OnRelay(WPARAM n, LPARAM) {
    PostMessageW(target, kFromWindow, n, 0);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RelayWindow, CWnd)
  ON_MESSAGE(kRelay, OnRelay)
END_MESSAGE_MAP()

using ModalThreadsTest = UiTest;

TEST_F(ModalThreadsTest, MessagesFromAWorkerAndFromAnotherWindowArriveInTheOrderTheyWerePosted) {
  RelayWindow relay;
  ASSERT_TRUE(relay.CreateEx(0, nullptr, u"relay", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
  res::DialogTemplate dialogTemplate = EmptyTemplate();
  ListeningDialog dialog;
  dialog.InitModalIndirect(&dialogTemplate, &relay);
  // Both events start unsignalled. A signal set before the other side begins to wait is kept until
  // a wait takes it, so neither thread can miss its turn.
  HANDLE posted = CreateEvent(FALSE, FALSE);
  HANDLE go = CreateEvent(FALSE, FALSE);
  std::thread worker;
  ui::test::OnNextModal([&](CDialog *open) {
    relay.target = open->m_hWnd;
    // SendMessage returns after OnRelay has run, so "window 1" is queued before the worker even
    // exists.
    relay.SendMessage(kRelay, 1);
    worker = std::thread([hwnd = open->m_hWnd, posted, go] {
      PostMessageW(hwnd, kFromWorker, 1, 0);
      PostMessageW(hwnd, kFromWorker, 2, 0);
      SetEvent(posted);
      // Without this wait "worker 3" could be queued ahead of "window 2", and the expected order
      // would depend on scheduling.
      WaitForSingleObject(go, INFINITE);
      PostMessageW(hwnd, kFromWorker, 3, 0);
      PostMessageW(hwnd, kFinish, 0, 0);
    });
    WaitForSingleObject(posted, INFINITE);
    relay.SendMessage(kRelay, 2);
    SetEvent(go);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // The loop can end while the worker is still returning from its last post. It has to be joined
  // before the events are closed and before the std::thread is destroyed, since destroying a
  // joinable one terminates the program.
  worker.join();
  EXPECT_EQ(dialog.received,
            (std::vector<std::string>{"window 1", "worker 1", "worker 2", "window 2", "worker 3"}));
  CloseHandle(posted);
  CloseHandle(go);
  relay.DestroyWindow();
}

}  // namespace
