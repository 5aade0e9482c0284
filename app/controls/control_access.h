// Reaching a dialog's child controls by id: texts, numbers, states, fonts,
// icons, check marks, focus and positions. Each helper does nothing and
// gives its neutral result (named below) when the parent has no such
// control. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/ui_gdi.h"
#include "platform/ui/ui_string.h"
#include "platform/ui/ui_wnd.h"

// Out unchanged when the control is missing.
void GetControlText(CWnd *parent, UINT id, CString *out);
void SetControlText(CWnd *parent, UINT id, const CString &text);
// The leading decimal number of the text (blanks and a sign allowed before
// it); 0 when there is none or the control is missing.
int32_t GetControlInt(CWnd *parent, UINT id);
void SetControlInt(CWnd *parent, UINT id, int32_t value);
// Empty when the control is missing.
void GetControlTextUTF8(CWnd *parent, UINT id, std::string *out);
void SetControlTextUTF8(CWnd *parent, UINT id, const std::string &text);

bool IsControlEnabled(CWnd *parent, UINT id);
void EnableControl(CWnd *parent, UINT id, bool enable);
// The control and every parent visible.
bool IsControlVisible(CWnd *parent, UINT id);
void ShowControl(CWnd *parent, UINT id, bool show);
void SetControlFont(CWnd *parent, UINT id, CFont *font, bool redraw);
// An icon of the program's resources on a static control; nothing when the
// icon does not load.
void SetControlIcon(CWnd *parent, UINT id, UINT iconId);
// In screen coordinates; out unchanged when the control is missing.
void GetControlRect(CWnd *parent, UINT id, RECT *out);
// BST_*; 0 when the control is missing.
int GetCheckState(CWnd *parent, UINT id);
void SetCheckState(CWnd *parent, UINT id, int state);
void FocusControl(CWnd *parent, UINT id);

// Moves by (dx, dy) in the parent's client coordinates, size and Z order kept.
void OffsetControl(CWnd *parent, UINT id, int dx, int dy);
// To (left, top) in the parent's client coordinates; a negative coordinate
// keeps the current one.
void MoveControlTo(CWnd *parent, UINT id, int left, int top);
// Width := the text's pixel width + kButtonTextMargin; the left edge stays
// with anchorLeft, the right edge otherwise.
constexpr int kButtonTextMargin = 20;
void FitButtonToText(CWnd *parent, UINT id, bool anchorLeft);

// The control's rectangle in its parent's client coordinates.
RECT ControlRectInParent(CWnd *control);
