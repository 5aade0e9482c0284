// What the window manager learns about the layer's top-level windows, read
// back from the X server: an owned dialog is transient for its owner (so it
// stays above it), the unowned main window is a normal window with its own
// taskbar entry, a dialog without a sizing frame keeps its size and shows no
// minimise or maximise button, and a frame resized from outside reaches the
// window as WM_SIZING; every modal dialog names the window that waits for
// it.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/res/res_dialog_ids.h"
#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/platform/ui/xcb_atom.h"
#include "tests/support/temp_folder.h"

namespace {

// WM_NORMAL_HINTS: flags, then x, y, width, height, min, max (ICCCM).
constexpr uint32_t kMinSizeHint = 1u << 4;
constexpr uint32_t kMaxSizeHint = 1u << 5;
constexpr size_t kMinWidth = 5, kMinHeight = 6, kMaxWidth = 7, kMaxHeight = 8;
// _MOTIF_WM_HINTS: flags, functions, decorations.
constexpr uint32_t kMotifFunctions = 1u << 0;
constexpr uint32_t kMotifMinimize = 1u << 3, kMotifMaximize = 1u << 4;

class XServer {
 public:
  XServer() : connection_(xcb_connect(nullptr, nullptr)) {}
  ~XServer() { xcb_disconnect(connection_); }
  XServer(const XServer &) = delete;
  XServer &operator=(const XServer &) = delete;

  bool Ok() const { return !xcb_connection_has_error(connection_); }

  uintptr_t Root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root; }

  xcb_atom_t Atom(const char *name) { return InternAtom(connection_, name); }

  // The 32-bit items of a property; empty when it is not set.
  std::vector<uint32_t> Property(uintptr_t window, const char *name) {
    xcb_get_property_cookie_t cookie = xcb_get_property(connection_, 0, static_cast<xcb_window_t>(window), Atom(name),
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(connection_, cookie, nullptr), free);
    if (!reply || reply->format != 32) return {};
    auto *items = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(items, items + xcb_get_property_value_length(reply.get()) / 4);
  }

  uint32_t Height(uintptr_t window) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> reply(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, static_cast<xcb_window_t>(window)), nullptr),
        free);
    return reply ? reply->height : 0;
  }

  bool Viewable(uintptr_t window) {
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> reply(
        xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, static_cast<xcb_window_t>(window)), nullptr),
        free);
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  }

  // Resizes a window as a window manager does when the user drags its frame.
  void Resize(uintptr_t window, uint32_t width, uint32_t height) {
    const uint32_t values[] = {width, height};
    xcb_configure_window(connection_, static_cast<xcb_window_t>(window),
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(connection_);
  }

 private:
  xcb_connection_t *connection_;
};

class WindowFrameX11Test : public UiTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test runs it under Xvfb)";
    UiTest::SetUp();
    ASSERT_TRUE(x_.Ok());
    ASSERT_TRUE(main_.Create(IDD_MAIN_WINDOW, nullptr));
    main_.ShowWindow(SW_SHOW);
    ASSERT_TRUE(WaitForWindowSystem([&] { return !x_.Property(Id(&main_), "_NET_WM_WINDOW_TYPE").empty(); }))
        << "the main window never reached the X server";
  }
  void TearDown() override {
    if (main_.GetSafeHwnd()) main_.DestroyWindow();
    UiTest::TearDown();
  }

  static uintptr_t Id(CWnd *window) { return ui::test::NativeWindowId(window); }

  std::vector<uint32_t> WindowType(CWnd *window) { return x_.Property(Id(window), "_NET_WM_WINDOW_TYPE"); }
  // The kind a window manager takes: the first it knows of the list.
  uint32_t FirstWindowType(CWnd *window) {
    std::vector<uint32_t> types = WindowType(window);
    return types.empty() ? 0 : types.front();
  }

  XServer x_;
  CDialog main_;
};

TEST_F(WindowFrameX11Test, AnOwnedDialogIsTransientForItsOwnerAndTheMainWindowIsNormal) {
  EXPECT_EQ(FirstWindowType(&main_), x_.Atom("_NET_WM_WINDOW_TYPE_NORMAL"));
  EXPECT_TRUE(x_.Property(Id(&main_), "WM_TRANSIENT_FOR").empty()) << "the main window belongs to no other";
  CDialog about(IDD_ABOUT, &main_);
  ui::test::OnNextModal([&](CDialog *open) {
    ASSERT_TRUE(WaitForWindowSystem([&] { return !WindowType(open).empty(); })) << "the dialog never reached the X server";
    EXPECT_EQ(x_.Property(Id(open), "WM_TRANSIENT_FOR"), std::vector<uint32_t>{static_cast<uint32_t>(Id(&main_))});
    EXPECT_EQ(FirstWindowType(open), x_.Atom("_NET_WM_WINDOW_TYPE_DIALOG"));
    EXPECT_FALSE(main_.IsWindowEnabled()) << "the owner waits for its modal dialog";
    // A picture of the screen: the dialog above its owner.
    EXPECT_TRUE(WaitForWindowSystem([&] { return x_.Viewable(Id(open)); }));
    for (int round = 0; round < 20; ++round) ui::test::Pump();
    EXPECT_TRUE(ui::test::ScreenScreenshot(ScreenshotFile("about_over_main_window.png")));
    open->EndDialog(IDOK);
  });
  EXPECT_EQ(about.DoModal(), IDOK);
  EXPECT_TRUE(main_.IsWindowEnabled());
}

TEST_F(WindowFrameX11Test, AnAlertIsTransientForItsOwner) {
  ui::test::OnNextModal([&](CDialog *open) {
    ASSERT_TRUE(WaitForWindowSystem([&] { return !WindowType(open).empty(); }));
    EXPECT_EQ(x_.Property(Id(open), "WM_TRANSIENT_FOR"), std::vector<uint32_t>{static_cast<uint32_t>(Id(&main_))});
    open->EndDialog(IDOK);
  });
  MessageBoxW(main_.m_hWnd, u"The station did not answer.", u"Error", MB_OK);
}

// Whatever parent a modal dialog is given, it names its owner to the window
// manager, and that owner waits for it: the top-level window of a control,
// the window the user is in (here the main window) when the parent has no
// window (an assistant destroyed while Manual Setup shows) or none is given,
// and the dialog already up over the main window when there is one.
TEST_F(WindowFrameX11Test, EveryModalDialogIsTransientForTheWindowThatWaitsForIt) {
  constexpr UINT kStationList = 1038;
  CWinApp app(u"Test");
  app.m_pMainWnd = &main_;
  CWnd windowless;
  CDialog first(IDD_ABOUT, nullptr);
  struct Case {
    const char *name;
    CWnd *parent;
    CWnd *outer;  // a modal dialog up already, or null
    CWnd *owner;
  } cases[] = {
      {"a control of the main window", main_.GetDlgItem(kStationList), nullptr, &main_},
      {"a parent without a window", &windowless, nullptr, &main_},
      {"no parent", nullptr, nullptr, &main_},
      {"a parent without a window, a dialog up", &windowless, &first, &first},
      {"the main window, a dialog up", &main_, &first, &first},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CDialog prompt(IDD_ABOUT, c.parent);
    auto check = [&](CDialog *open) {
      ASSERT_TRUE(WaitForWindowSystem([&] { return !WindowType(open).empty(); }));
      EXPECT_EQ(x_.Property(Id(open), "WM_TRANSIENT_FOR"), std::vector<uint32_t>{static_cast<uint32_t>(Id(c.owner))});
      EXPECT_EQ(open->GetParent(), c.owner);
      EXPECT_FALSE(c.owner->IsWindowEnabled()) << "the owner takes input";
      EXPECT_FALSE(main_.IsWindowEnabled());
      open->EndDialog(IDOK);
    };
    if (c.outer) {
      ui::test::OnNextModal([&](CDialog *outer) {
        ASSERT_EQ(outer, c.outer);
        ui::test::OnNextModal(check);
        EXPECT_EQ(prompt.DoModal(), IDOK);
        EXPECT_TRUE(outer->IsWindowEnabled());
        outer->EndDialog(IDOK);
      });
      EXPECT_EQ(first.DoModal(), IDOK);
    } else {
      ui::test::OnNextModal(check);
      EXPECT_EQ(prompt.DoModal(), IDOK);
    }
    EXPECT_TRUE(main_.IsWindowEnabled());
  }
}

TEST_F(WindowFrameX11Test, ADialogWithoutASizingFrameKeepsItsSizeAndHasNoMinimiseOrMaximise) {
  CDialog about(IDD_ABOUT, &main_);
  ui::test::OnNextModal([&](CDialog *open) {
    ASSERT_TRUE(WaitForWindowSystem([&] { return !WindowType(open).empty(); }));
    // Resized by the program after it was shown: the hints follow.
    CRect rect;
    open->GetWindowRect(&rect);
    open->SetWindowPos(nullptr, 0, 0, rect.Width() + 30, rect.Height() + 20, SWP_NOMOVE | SWP_NOZORDER);
    CRect client;
    open->GetClientRect(&client);
    std::vector<uint32_t> hints;
    ASSERT_TRUE(WaitForWindowSystem([&] {
      hints = x_.Property(Id(open), "WM_NORMAL_HINTS");
      return hints.size() > kMaxHeight && hints[kMaxWidth] == static_cast<uint32_t>(client.Width());
    })) << "the size hints did not follow the new size";
    EXPECT_EQ(hints[0] & (kMinSizeHint | kMaxSizeHint), kMinSizeHint | kMaxSizeHint);
    EXPECT_EQ(hints[kMinWidth], hints[kMaxWidth]);
    EXPECT_EQ(hints[kMinHeight], hints[kMaxHeight]);
    EXPECT_EQ(hints[kMaxHeight], static_cast<uint32_t>(client.Height()));
    std::vector<uint32_t> motif = x_.Property(Id(open), "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 2u);
    ASSERT_TRUE(motif[0] & kMotifFunctions);
    EXPECT_EQ(motif[1] & (kMotifMinimize | kMotifMaximize), 0u);
    open->EndDialog(IDOK);
  });
  about.DoModal();
  // The main window can be resized and minimised (its template asks for a
  // minimise box only), but not made smaller than its controls need.
  std::vector<uint32_t> hints = x_.Property(Id(&main_), "WM_NORMAL_HINTS");
  ASSERT_GT(hints.size(), kMaxHeight);
  EXPECT_TRUE(hints[0] & kMinSizeHint);
  CRect client;
  main_.GetClientRect(&client);
  EXPECT_GE(hints[kMinHeight], static_cast<uint32_t>(client.Height()));
  EXPECT_FALSE((hints[0] & kMaxSizeHint) && hints[kMaxHeight] == hints[kMinHeight]);
  std::vector<uint32_t> motif = x_.Property(Id(&main_), "_MOTIF_WM_HINTS");
  ASSERT_GE(motif.size(), 2u);
  EXPECT_EQ(motif[1] & (kMotifMinimize | kMotifMaximize), kMotifMinimize);
}

// Under a window manager (scripts/with-window-manager), what it allows of a
// dialog without a sizing frame: neither resizing nor maximising. (Openbox
// keeps its own minimise action and draws its buttons for every dialog.)
TEST_F(WindowFrameX11Test, AWindowManagerNeitherResizesNorMaximisesADialogWithoutASizingFrame) {
  if (x_.Property(x_.Root(), "_NET_SUPPORTING_WM_CHECK").empty()) GTEST_SKIP() << "no window manager runs";
  CDialog about(IDD_ABOUT, &main_);
  ui::test::OnNextModal([&](CDialog *open) {
    std::vector<uint32_t> actions;
    ASSERT_TRUE(WaitForWindowSystem([&] {
      actions = x_.Property(Id(open), "_NET_WM_ALLOWED_ACTIONS");
      return !actions.empty();
    })) << "the window manager never took the dialog";
    for (const char *action :
         {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"}) {
      EXPECT_EQ(std::count(actions.begin(), actions.end(), x_.Atom(action)), 0) << action;
    }
    EXPECT_EQ(std::count(actions.begin(), actions.end(), x_.Atom("_NET_WM_ACTION_CLOSE")), 1);
    open->EndDialog(IDOK);
  });
  about.DoModal();
}

class SizingWindow : public CDialog {
 public:
  SizingWindow() : CDialog(IDD_MAIN_WINDOW) {}
  std::vector<std::pair<UINT, int>> sizings;  // edge and the proposed window height

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SIZING) {
      const RECT *rect = reinterpret_cast<const RECT *>(lParam);
      CRect now;
      GetWindowRect(&now);
      // The window still has its old size when it learns the new one.
      sizings.emplace_back(static_cast<UINT>(wParam), rect->bottom - rect->top - now.Height());
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

TEST_F(WindowFrameX11Test, AFrameResizedFromOutsideSendsWMSizingAndTheProgramsOwnSizesDoNot) {
  SizingWindow window;
  ASSERT_TRUE(window.Create(IDD_MAIN_WINDOW, nullptr));
  window.ShowWindow(SW_SHOW);
  ASSERT_TRUE(WaitForWindowSystem([&] { return !WindowType(&window).empty(); }));
  CRect rect;
  window.GetWindowRect(&rect);
  window.SetWindowPos(nullptr, 0, 0, rect.Width(), rect.Height() + 10, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(WaitForWindowSystem([&] { return x_.Height(Id(&window)) == static_cast<uint32_t>(rect.Height() + 10); }));
  ui::test::Pump();
  EXPECT_TRUE(window.sizings.empty()) << "the program's own size is no drag of the frame";
  // The X window holds the client area and the menu bar (no window manager
  // adds a border here).
  x_.Resize(Id(&window), static_cast<uint32_t>(rect.Width()), static_cast<uint32_t>(rect.Height() + 70));
  ASSERT_TRUE(WaitForWindowSystem([&] { return !window.sizings.empty(); })) << "no WM_SIZING";
  EXPECT_EQ(window.sizings.front(), std::make_pair(static_cast<UINT>(WMSZ_BOTTOM), 60));
  window.DestroyWindow();
}

// A frame the user dragged larger, then grown by the program (a layout that
// needs more room): the smallest size the window manager allows grows by
// the program's change only, so the user can drag the window back to the
// program's size.
TEST_F(WindowFrameX11Test, AWindowDraggedLargerThenGrownByTheProgramCanBeDraggedBackToTheProgramsSize) {
  constexpr int kProgramGrowth = 24;
  constexpr uint32_t kWider = 90, kTaller = 70;
  SizingWindow window;
  ASSERT_TRUE(window.Create(IDD_MAIN_WINDOW, nullptr));
  window.ShowWindow(SW_SHOW);
  ASSERT_TRUE(WaitForWindowSystem([&] { return !WindowType(&window).empty(); }));
  std::vector<uint32_t> hints = x_.Property(Id(&window), "WM_NORMAL_HINTS");
  ASSERT_GT(hints.size(), kMinHeight);
  const uint32_t programWidth = hints[kMinWidth], programHeight = hints[kMinHeight];
  CRect client;
  window.GetClientRect(&client);
  x_.Resize(Id(&window), programWidth + kWider, programHeight + kTaller);
  ASSERT_TRUE(WaitForWindowSystem([&] {
    CRect now;
    window.GetClientRect(&now);
    return now.Height() == client.Height() + static_cast<int>(kTaller);
  })) << "the drag did not reach the window";
  CRect rect;
  window.GetWindowRect(&rect);
  window.SetWindowPos(nullptr, 0, 0, rect.Width(), rect.Height() + kProgramGrowth, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(WaitForWindowSystem([&] {
    hints = x_.Property(Id(&window), "WM_NORMAL_HINTS");
    return x_.Height(Id(&window)) == programHeight + kTaller + kProgramGrowth && hints.size() > kMinHeight &&
           hints[kMinHeight] != programHeight;
  })) << "the program's size did not reach the X server";
  EXPECT_EQ(hints[kMinWidth], programWidth);
  EXPECT_EQ(hints[kMinHeight], programHeight + kProgramGrowth);
  window.DestroyWindow();
}

}  // namespace
