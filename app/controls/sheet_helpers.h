// Property sheets embedded in dialogs: creating one as a child, fitting it
// and its tab control to a rectangle or a placeholder control, and titling
// its pages. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/ui/ui_property_sheet.h"

constexpr int32_t kSheetCreateErr = -6729;
constexpr size_t kSheetTabTitleMax = 256;  // characters of a tab's title

// A child of parent (wizard adds PSH_WIZARD first), a tab stop, and both
// windows parents of controls for the dialog keyboard. 0 or kSheetCreateErr.
int32_t CreateEmbeddedSheet(CWnd *parent, CPropertySheet *sheet, bool wizard, DWORD style, DWORD exStyle);
// Moves the sheet to the rectangle (parent coordinates), resizes its tab
// control by the same change, and activates every page once in order before
// the active one again, so that each page is made and laid out.
// A sheet without a tab control (a wizard) is only moved.
int32_t FitSheetToRect(CWnd *parent, CPropertySheet *sheet, int left, int top, int right, int bottom);
// Moves the sheet to the rectangle and resizes its tab control by the same
// change, as FitSheetToRect does, but fits only the active page to the new
// area (the others take it when they are next shown): for a sheet that
// follows its window's frame. Wizards too.
int32_t MoveSheetToRect(CPropertySheet *sheet, int left, int top, int right, int bottom);
// FitSheetToRect with the placeholder control's rectangle; kNotFoundErr
// when the placeholder is missing.
int32_t FitSheetToControl(CWnd *parent, CPropertySheet *sheet, UINT placeholderId);
// The tab's title (at most kSheetTabTitleMax characters); the sheet's
// window text too when the page is the active one.
void SetSheetPageTitle(CPropertySheet *sheet, int index, const CString &title);
