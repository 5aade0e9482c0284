// ui::test: driving windows of the layer from tests, headless (Qt's
// offscreen platform) or under a real X server.
//
// All calls on the GUI thread (the test's main thread). Time: with the
// virtual clock of platform/sync installed, AdvanceClock moves it and
// delivers the timers that became due.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_wnd.h"

class CDialog;

namespace ui::test {

// Makes the Qt application if needed (see ui_host.h) and resets what a
// previous test left: key states, beeps, queued modal handlers, a WM_QUIT.
void Prepare();

// Delivers what is pending: Qt's events, deferred deletions and the
// thread's messages, until nothing is left.
void Pump();
// Advances the virtual clock by ms and pumps.
void AdvanceClock(uint64_t ms);
// Runs the application's own event loop, as CWinApp::Run does, until done()
// holds (looked at between events, in every loop that runs, modal ones
// too): no explicit serving of the thread's messages, so that only what the
// loops serve by themselves happens. With virtualMsPerLook, each look at
// which the process is idle advances the virtual clock by that much. False
// when done() still fails after realTimeoutMs of real time (every loop then
// ends).
bool RunLoopUntil(const std::function<bool()> &done, int realTimeoutMs, uint64_t virtualMsPerLook = 0);

// ---- Modal loops ----
// Each modal loop (CDialog::DoModal) that starts takes the next handler and
// runs it inside the loop, once the dialog is initialised and shown. A
// modal loop that starts with none queued, or that is still open
// realTimeoutMs after its handler ran, is a test fault: the failure
// reporter is told and the dialog ends with IDCANCEL.
using ModalHandler = std::function<void(CDialog *dialog)>;
void OnNextModal(ModalHandler handler);
size_t PendingModalHandlers();
void SetModalWatchdog(int realTimeoutMs);
void SetFailureReporter(void (*report)(const std::string &message));

// ---- Input ----
// A left click in the middle of the window, as the user makes it: FALSE
// when the window is hidden or disabled (nothing happens then).
BOOL Click(CWnd *window);
// Types text into the window (a control that takes keys): each character a
// key press; '\b' is Backspace, '\r' Enter, '\x1b' Escape, '\t' Tab.
void Type(CWnd *window, std::u16string_view text);
// A key with modifiers held (VK_ codes; letters and digits as their
// characters).
void PressKey(CWnd *window, UINT virtualKey, bool control = false, bool shift = false, bool alt = false);
// The pointer moves to point (client coordinates) over the window, or leaves
// it.
void MoveMouse(CWnd *window, CPoint point);
void LeaveMouse(CWnd *window);
// Ctrl+V with text on the clipboard.
void Paste(CWnd *window, std::u16string_view text);
// The user picks item index of a combo box (CBN_SELCHANGE follows).
void ChooseComboItem(CWnd *combo, int index);
// The window system makes a shown top-level window dWidth wider and dHeight
// taller, as when the user drags its frame.
void DragFrame(CWnd *window, int dWidth, int dHeight);
// GetKeyState answers down (the high bit) for virtualKey.
void SetKeyState(UINT virtualKey, bool down);
// MessageBeep calls since Prepare.
int BeepCount();
// Icon handles alive in the layer (made and not destroyed).
size_t IconCount();
// The windows this thread makes from now on are appended to made; nullptr
// stops.
void CollectMadeWindows(std::vector<HWND> *made);

// ---- Looking at windows ----
// A text tree of window and its children: class, id, name, rectangle,
// text, visible, enabled, checked, items; one window per line.
std::string Dump(CWnd *window);
// A PNG of the window (its menu bar, client area and children) at path.
bool Screenshot(CWnd *window, const std::string &path);
// A PNG of the whole screen, every shown window as it is stacked (under a
// real X server what the user sees).
bool ScreenScreenshot(const std::string &path);
// Whether a check box or radio button is large enough for what it draws: its
// indicator, the gap and its whole text, in Qt's own metrics of its font (a
// multiline one: each line it breaks its text into, and the height of all of
// them); a combo box, for each of its items with its frame and arrow.
bool ShowsWholeText(CWnd *button);
// The window system's id of a top-level window that was shown (its X window
// under xcb), 0 for none.
uintptr_t NativeWindowId(CWnd *window);

}  // namespace ui::test
