// Private to platform/ui: where the keyboard goes. An active window always
// has a focused control: the one it had, else its first control; a modal
// window gives the keyboard back to the control of its owner that had it;
// a control made again in place of the focused one (a refill) takes the
// focus over. A top-level window made the foreground window is activated
// once the window system shows it, and only while it is still the
// foreground window, so that a window shown late never takes the keyboard
// from one shown after it. A window disabled under a modal window hands
// activation, and the keys the window system gives it meanwhile, on to the
// modal window on top.
//
// GUI thread only.
#pragma once

#include "platform/ui/ui_host.h"

class QWidget;
class QWindow;

namespace ui {

// The control that takes the keyboard when window has none: its first
// field (looking into its shown property pages), else its default button,
// else its first tab stop; null for none. Only a shown, enabled tab stop
// counts.
CWnd *InitialFocus(CWnd *window);
// Gives the initial control the focus; a one-line field gets its text
// selected. With activate, as SetFocus, its window becomes the foreground
// window; else only the focus inside the window moves.
void FocusFirstControl(CWnd *window, bool activate);
// The keyboard moves to the control inside its window, which stays as
// active (or inactive) as it is.
void MoveFocusTo(HWND control);

// The control of top-level window top that holds the window's focus (the
// window itself does not count); null for none.
HWND FocusedControlIn(HWND top);
// With no shown, enabled control holding its focus, top's first control
// takes it.
void KeepFocusedControl(HWND top);
// A modal window of top closed: control takes the keyboard again when it
// still can, else top's first control does.
void GiveFocusBack(HWND top, HWND control);

// The window of record is going: when it holds the focus, a control made
// and shown in its place (same parent, id and class) before the program
// next waits for input takes the focus over; without one, the window's
// first control does.
void NoteFocusedControlGoing(const WindowRecord &record);
// hwnd was shown: it takes the focus when it replaces the focused control.
void OfferFocus(HWND hwnd);
// The program moved the focus itself: no control made later takes it over.
void ForgetFocusHeir();

// Raises and activates a top-level window now when the window system shows
// it, else once it does, if it is the foreground window then.
void ActivateWhenShown(QWidget *window);
// The window system showed (exposed) window.
void NoteExposed(QWindow *window);

// The top-level window the user works in, by the program's own account:
// the one the program last made the foreground window, or whose controls
// last took a key or click of the user since; null when it is gone.
HWND WorkingWindow();
// The top-level window of hwnd took the user's input, or the program made
// it the foreground window.
void NoteWorkingWindow(HWND hwnd);

// The shown, enabled window on top of those top owns, directly or through
// others (the modal window over it, or the one over that); null for none.
HWND EnabledPopupOf(HWND top);
// The window system activated top-level window top (the user clicked it):
// disabled under a modal window, it hands activation on to the modal on
// top; else its focused control keeps the keyboard.
void NoteActivated(HWND top);
// Where a key the window system gave the disabled window of hwnd goes: the
// focused control of the modal window on top; null when hwnd's window is
// not disabled under one (the key is dropped).
QWidget *KeyTargetAbove(HWND hwnd);

}  // namespace ui
