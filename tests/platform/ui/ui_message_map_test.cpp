// Message maps and routing: which handler a message reaches, in which
// order, and what WM_COMMAND and WM_NOTIFY carry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/msg/msg_broadcast.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_wnd.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/private_runtime_folder.h"

namespace {

// Sends messages to a window whose map extends that of its base class, and checks which handler
// ran and what it was given. Handlers append a line to the shared log g_calls, and those that
// return a result return a number of their own, so log and result together identify the handler.
// SetUp clears the log, registers the run-time message and creates the window; tests that send
// several messages in a loop clear the log between them where each is checked alone. Child
// controls are added where a command or notification needs a sender.
constexpr UINT kPing = WM_USER + 7;
constexpr UINT kBaseOnly = WM_USER + 8;
constexpr UINT kPropertyA = 0x73794E6D;  // two 32-bit ids with the same low half
constexpr UINT kPropertyB = 0x77614E6D;
constexpr UINT kRangeFirst = 2000;
constexpr UINT kRangeLast = 2002;
constexpr UINT kListId = 1038;
constexpr UINT kWideFirst = 0x62735230;  // a range of 32-bit control ids
constexpr UINT kWideLast = 0x62735231;
constexpr UINT kOpened = 7;
constexpr UINT kLowCode = 100;

std::vector<std::string> g_calls;

// The number is known only at run time, so the map entry names this variable instead of a
// constant. SetUp fills it before the window is created.
UINT g_registered = 0;

class BaseWindow : public CWnd {
 public:
  LRESULT OnPing(WPARAM wParam, LPARAM) {
    g_calls.push_back("base ping " + std::to_string(wParam));
    return 1;
  }
  LRESULT OnBaseOnly(WPARAM, LPARAM) {
    g_calls.push_back("base only");
    return 2;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWindow, CWnd)
  ON_MESSAGE(kPing, OnPing)
  ON_MESSAGE(kBaseOnly, OnBaseOnly)
END_MESSAGE_MAP()

// Overrides one entry of its base and adds commands and notifications.
class TestWindow : public BaseWindow {
 public:
  // The control that sent the last property command, taken from lParam. The id in wParam cannot
  // tell the two buttons apart.
  HWND lastSource = nullptr;

 protected:
  // This hides the base function rather than overriding it, as neither is virtual. It is the kPing
  // entry in this class's own map that makes the message arrive here.
  LRESULT OnPing(WPARAM wParam, LPARAM) {
    g_calls.push_back("derived ping " + std::to_string(wParam));
    return 3;
  }
  LRESULT OnRegistered(WPARAM, LPARAM lParam) {
    g_calls.push_back("registered " + std::to_string(lParam));
    return 4;
  }
  // A command handler gets no arguments, so id and source are read from the message being handled.
  // For kPropertyA the low word is 0x4E6D, logged as 20077.
  void OnPropertyCommand() {
    const MSG *current = GetCurrentMessage();
    g_calls.push_back("property command " + std::to_string(LOWORD(current->wParam)));
    lastSource = reinterpret_cast<HWND>(current->lParam);
  }
  void OnRange(UINT id) { g_calls.push_back("range " + std::to_string(id)); }
  void OnWideRange(UINT id) { g_calls.push_back("wide range " + std::to_string(id)); }
  // What is written to *result becomes the return value of the WM_NOTIFY that was sent, here 7.
  void OnListClick(NMHDR *header, LRESULT *result) {
    g_calls.push_back("parent click " + std::to_string(header->idFrom));
    *result = 7;
  }
  // Runs only if the control leaves the double click to its parent; a result of 8 instead of 9
  // would show that reflection was skipped.
  void OnListDoubleClick(NMHDR *, LRESULT *result) {
    g_calls.push_back("parent double click");
    *result = 8;
  }
  void OnHelpCommand() { g_calls.push_back("help command"); }
  DECLARE_MESSAGE_MAP()
};

// The second argument links this map to BaseWindow's, which is where kBaseOnly is found, as it has
// no entry here.
BEGIN_MESSAGE_MAP(TestWindow, BaseWindow)
  ON_MESSAGE(kPing, OnPing)
  ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
  ON_BN_CLICKED(kPropertyA, OnPropertyCommand)
  ON_COMMAND_RANGE(kRangeFirst, kRangeLast, OnRange)
  ON_CONTROL_RANGE(kOpened, kWideFirst, kWideLast, OnWideRange)
  ON_NOTIFY(NM_CLICK, kListId, OnListClick)
  ON_NOTIFY(NM_DBLCLK, kListId, OnListDoubleClick)
  ON_COMMAND(ID_HELP, OnHelpCommand)
END_MESSAGE_MAP()

// A control that handles its own double clicks and selection changes.
class ReflectingControl : public CWnd {
 protected:
  void OnDoubleClick(NMHDR *, LRESULT *result) {
    g_calls.push_back("control double click");
    *result = 9;
  }
  void OnChanged() { g_calls.push_back("control changed"); }
  DECLARE_MESSAGE_MAP()
};

// Reflected entries name only the notification code, no id: the control is handling what it sent
// itself.
BEGIN_MESSAGE_MAP(ReflectingControl, CWnd)
  ON_NOTIFY_REFLECT(NM_DBLCLK, OnDoubleClick)
  ON_CONTROL_REFLECT(kLowCode, OnChanged)
END_MESSAGE_MAP()

class MessageMapTest : public UiTest {
 protected:
  void SetUp() override {
    UsePrivateRuntimeFolder();  // the registered message's broadcast socket
    UiTest::SetUp();
    g_calls.clear();
    // Registered on each SetUp; the same name gives the same number for as long as the session
    // lasts, so repeating it is harmless.
    g_registered = RegisterWindowMessageW(u"com.example.ui-test.registered");
    ASSERT_TRUE(window.CreateEx(0, nullptr, u"map", WS_OVERLAPPED, CRect(0, 0, 300, 200), nullptr, 0));
  }
  void TearDown() override {
    window.DestroyWindow();
    UiTest::TearDown();
  }
  TestWindow window;
};

// kPing has an entry in both maps and must run only the derived one; kBaseOnly has one in the base
// map alone and must still be found.
TEST_F(MessageMapTest, TheMostDerivedEntryHandlesAMessageAndTheBaseTableIsSearchedNext) {
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
    std::string call;
  };
  std::vector<Case> cases = {
      {kPing, 5, 0, 3, "derived ping 5"},
      {kBaseOnly, 0, 0, 2, "base only"},
  };
  for (const Case &c : cases) {
    g_calls.clear();
    EXPECT_EQ(window.SendMessage(c.message, c.wParam, c.lParam), c.result);
    EXPECT_EQ(g_calls, std::vector<std::string>{c.call});
  }
}

TEST_F(MessageMapTest, ARegisteredMessageIsMatchedByTheNumberItWasGiven) {
  EXPECT_EQ(window.SendMessage(g_registered, 0, 42), 4);
  EXPECT_EQ(g_calls, std::vector<std::string>{"registered 42"});
}

TEST_F(MessageMapTest, WmCommandCarriesTheLowHalfOfTheIdAndItsSource) {
  // Two controls whose 32-bit ids share their low half both reach the
  // handler of one of them; the source tells them apart.
  CButton first, second;
  ASSERT_TRUE(first.Create(u"A", WS_VISIBLE, CRect(0, 0, 50, 20), &window, kPropertyA));
  ASSERT_TRUE(second.Create(u"B", WS_VISIBLE, CRect(0, 30, 50, 50), &window, kPropertyB));
  std::string lowHalf = std::to_string(LOWORD(kPropertyA));
  for (CButton *button : {&first, &second}) {
    g_calls.clear();
    button->Click();
    EXPECT_EQ(g_calls, std::vector<std::string>{"property command " + lowHalf});
    EXPECT_EQ(window.lastSource, button->m_hWnd);
  }
  // Looking up a child compares all 32 bits, so the second button is found by its own id although
  // its commands look like those of the first.
  EXPECT_EQ(window.GetDlgItem(kPropertyB), &second);
  EXPECT_EQ(second.GetDlgCtrlID(), kPropertyB);
}

TEST_F(MessageMapTest, CommandRangesPassTheIdToTheirHandler) {
  // Sends 1999 to 2003. Both ends of the range belong to it, and the ids just outside leave
  // nothing in the log.
  for (UINT id = kRangeFirst - 1; id <= kRangeLast + 1; ++id) window.SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"range 2000", "range 2001", "range 2002"}));
}

// wParam holds the low half of the sender's id; a handler gets the whole id
// of the control that sent the notification.
TEST_F(MessageMapTest, AControlRangeHandlerGetsTheSendersWholeId) {
  CWnd first, second;
  ASSERT_TRUE(first.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 10, 10), &window, kWideFirst));
  ASSERT_TRUE(second.Create(nullptr, u"", WS_VISIBLE, CRect(0, 20, 10, 30), &window, kWideLast));
  for (CWnd *control : {&first, &second}) {
    // MAKEWPARAM keeps 16 bits of the id, so 0x62735230 travels as 0x5230. The whole id can only
    // come from the control named in lParam, which is why the handle must be passed.
    window.SendMessage(WM_COMMAND, MAKEWPARAM(control->GetDlgCtrlID(), kOpened),
                       reinterpret_cast<LPARAM>(control->m_hWnd));
  }
  EXPECT_EQ(g_calls, (std::vector<std::string>{"wide range " + std::to_string(kWideFirst),
                                               "wide range " + std::to_string(kWideLast)}));
}

TEST_F(MessageMapTest, ANotificationIsReflectedToTheControlFirstAndReachesTheParentWhenTheControlDoesNotHandleIt) {
  ReflectingControl control;
  ASSERT_TRUE(control.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 10, 10), &window, kListId));
  struct Case {
    UINT code;
    LRESULT result;
    std::string call;
  };
  std::vector<Case> cases = {
      {NM_DBLCLK, 9, "control double click"},  // the control's reflected entry wins
      {NM_CLICK, 7, "parent click 1038"},      // nothing reflected: the parent's map
  };
  for (const Case &c : cases) {
    g_calls.clear();
    // The first field names the sending control, which is how the parent knows whom to offer the
    // notification to first.
    NMHDR header{control.m_hWnd, kListId, c.code};
    EXPECT_EQ(window.SendMessage(WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&header)), c.result);
    EXPECT_EQ(g_calls, std::vector<std::string>{c.call});
  }
  g_calls.clear();
  // The parent has no entry for this id and code, so the single line in the log comes from the
  // control's reflected entry.
  window.SendMessage(WM_COMMAND, MAKEWPARAM(kListId, kLowCode), reinterpret_cast<LPARAM>(control.m_hWnd));
  EXPECT_EQ(g_calls, std::vector<std::string>{"control changed"});
}

TEST_F(MessageMapTest, ANotifyEntryComparesTheFullId) {
  // The id is 0x1040E, whose low half 0x040E is 1038, the list's id. Matching only that half would
  // run OnListClick and return 7; the sender is null, so no control is involved.
  NMHDR header{nullptr, 0x10000 | kListId, NM_CLICK};
  EXPECT_EQ(window.SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)), 0);
  EXPECT_TRUE(g_calls.empty());
}

// Neither the edit nor the test handles WM_HELP itself. The log line shows that F1 pressed in a
// child ended as an ID_HELP command in the map of the window above it.
TEST_F(MessageMapTest, F1BecomesWmHelpWhichTheTopLevelWindowTurnsIntoTheHelpCommand) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 80, 20), &window, 10));
  ui::test::PressKey(&edit, VK_F1);
  EXPECT_EQ(g_calls, std::vector<std::string>{"help command"});
}

}  // namespace
