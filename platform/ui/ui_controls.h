// The controls of the first half of the layer: statics, buttons, edit
// fields, combo boxes and progress bars. Each is a CWnd whose window class
// gives its behaviour; the member functions send the class's messages, so
// that a subclass's message map sees them.
#pragma once

#include "platform/ui/ui_string.h"
#include "platform/ui/ui_wnd.h"

class CStatic : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(LPCWSTR text, DWORD style, const RECT &rect, CWnd *parent, UINT id = 0xFFFF);
  HICON SetIcon(HICON icon);
  HICON GetIcon() const;
  // SS_OWNERDRAW: called through WM_DRAWITEM reflected from the parent.
  virtual void DrawItem(LPDRAWITEMSTRUCT draw);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) override;
};

class CButton : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(LPCWSTR text, DWORD style, const RECT &rect, CWnd *parent, UINT id);
  int GetCheck() const;
  void SetCheck(int check);
  UINT GetState() const;
  void SetState(BOOL highlight);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT style, BOOL redraw = TRUE);
  HICON SetIcon(HICON icon);
  // BM_CLICK: as if the user clicked it.
  void Click();
};

class CEdit : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT &rect, CWnd *parent, UINT id);
  // Characters; end -1 with start 0 selects all, start -1 removes the selection.
  void GetSel(int &start, int &end) const;
  DWORD GetSel() const;
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE);
  BOOL SetReadOnly(BOOL readOnly = TRUE);
  void SetLimitText(UINT max);
  void LimitText(int max = 0) { SetLimitText(static_cast<UINT>(max)); }
  UINT GetLimitText() const;
  void SetPasswordChar(WCHAR c);
  BOOL SetCueBanner(LPCWSTR text, BOOL showWhenFocused = FALSE);
  void Paste();
  void Copy();
  void Cut();
  void Clear();
  // Back to how a new field starts (no text, the default limit, no cue
  // banner, nothing to undo), without telling the parent.
  void ClearAsNew();
};

class CComboBox : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT &rect, CWnd *parent, UINT id);
  // Index of the new item (sorted position with CBS_SORT), CB_ERR on failure.
  int AddString(LPCWSTR text);
  int InsertString(int index, LPCWSTR text);  // -1 appends; never sorted
  int DeleteString(UINT index);               // the count left
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);  // CB_ERR when -1 or out of range (the selection is cleared)
  int GetLBText(int index, LPWSTR buffer) const;
  void GetLBText(int index, CString &text) const;
  int GetLBTextLen(int index) const;
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  int FindString(int start, LPCWSTR prefix) const;
  int FindStringExact(int start, LPCWSTR text) const;
  int SelectString(int start, LPCWSTR prefix);
  void ShowDropDown(BOOL show = TRUE);
  BOOL GetDroppedState() const;
  BOOL LimitText(int max);
  DWORD GetEditSel() const;
  BOOL SetEditSel(int start, int end);
};

class CProgressCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT &rect, CWnd *parent, UINT id);
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int &lower, int &upper) const;
  int SetPos(int position);  // the previous position
  int GetPos() const;
  int OffsetPos(int delta);
  int SetStep(int step);
  // Adds the step; past the upper end it starts again from the lower one.
  int StepIt();
  BOOL SetMarquee(BOOL on, UINT intervalMs);
};
