// LayoutManagerDialog: the base of the small dialogs whose rows are built in
// code by a WDLayoutManager on template 546 (an icon, OK and Cancel). A
// derived dialog calls the base OnInitDialog, adds its rows through Layout()
// at the column x kLayoutDialogColumnX and then calls FitDialogToLayout, so
// that the buttons sit kButtonsBelowRows below the last row.
//
// Ownership: the dialog owns its layout manager from construction (or from
// OnInitDialog, when shown again) until the window is gone (PostNcDestroy),
// or until the destructor when no window was made. GUI thread only.
#pragma once

#include <memory>

#include "platform/ui/ui_dialog.h"
#include "platform/res/res_dialog_ids.h"

class WDLayoutManager;

// Template 546 and its controls.
constexpr UINT IDC_LAYOUT_DIALOG_ICON = 1490;
constexpr UINT kLayoutDialogIconId = 129;

constexpr int32_t kLayoutDialogColumnX = 250;
constexpr int32_t kLayoutDialogTopMargin = 20;
constexpr int32_t kLayoutDialogColumnWidth = 250;
// The space between the last row and the buttons' top.
constexpr int32_t kButtonsBelowRows = 12;
// The rightmost button ends this far left of the client area's right edge,
// the other one this far left of the rightmost one.
constexpr int32_t kButtonRightMargin = 7;
constexpr int32_t kButtonSpacing = 8;

class LayoutManagerDialog : public CDialog {
 public:
  explicit LayoutManagerDialog(CWnd *parent = nullptr);
  ~LayoutManagerDialog() override;

  // The OK button's title; empty shows the localized "OK".
  CString okTitle;

  // Null once the window is destroyed.
  WDLayoutManager *Layout() const { return layout_.get(); }

  BOOL OnInitDialog() override;
  // Keeps both buttons' sizes and tops; with okRightmost OK ends at the
  // right margin and Cancel left of it, otherwise the other way round.
  void ArrangeOKCancel(bool okRightmost);
  // Moves OK and Cancel to kButtonsBelowRows under the layout cursor and
  // grows (or shrinks) the dialog by the same amount, animated when the
  // dialog is already shown. FALSE, and nothing moved, when a button is
  // missing.
  virtual BOOL FitDialogToLayout();

 protected:
  void PostNcDestroy() override;

 private:
  std::unique_ptr<WDLayoutManager> layout_;
};
