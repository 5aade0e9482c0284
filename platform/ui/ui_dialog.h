// CDialog: dialogs made from templates of platform/res, modeless (Create) or
// modal (DoModal: a nested loop that disables only the owner and keeps
// serving posted messages, timers and messages from other threads), and the
// data exchange of their controls (DDX_*).
#pragma once

#include "platform/res/res.h"
#include "platform/ui/ui_string.h"
#include "platform/ui/ui_wnd.h"

class CDialog : public CWnd {
 public:
  CDialog() = default;
  explicit CDialog(UINT templateId, CWnd *parent = nullptr) : m_nIDHelp(templateId), m_lpszTemplateName(templateId), m_pParentWnd(parent) {}
  ~CDialog() override = default;

  using CWnd::Create;
  // Modeless: creates the window from the template (visible when the template
  // says WS_VISIBLE). FALSE when the template is missing or
  // OnInitDialog's window creation failed.
  BOOL Create(UINT templateId, CWnd *parent = nullptr);
  // The same from a template the caller keeps alive while the window exists.
  BOOL CreateIndirect(const res::DialogTemplate *dialogTemplate, CWnd *parent = nullptr);
  // DoModal then uses this template instead of the resource.
  void InitModalIndirect(const res::DialogTemplate *dialogTemplate, CWnd *parent = nullptr);
  // Modal: IDOK, IDCANCEL or the value given to EndDialog; -1 when the
  // window could not be made.
  virtual INT_PTR DoModal();
  // Modal: ends the loop with result. Modeless: hides the window (the owner
  // destroys it).
  void EndDialog(int result);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  // The default push button (DM_SETDEFID): Enter clicks it.
  void SetDefID(UINT id);
  DWORD GetDefID() const;
  // Moves the focus to control (WM_NEXTDLGCTL).
  void GotoDlgCtrl(CWnd *control);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  // Gives the keyboard where it goes as the dialog opens: its first field
  // (text selected), looking into shown property pages, else its default
  // button, else its first tab stop.
  void FocusFirstField();
  // Enter, Escape, Tab and the default button, for the dialog's controls.
  BOOL IsDialogMessage(MSG *msg);

  BOOL PreTranslateMessage(MSG *msg) override;
  // A modal dialog whose window is destroyed under it (with its owner, say)
  // ends its loop with IDCANCEL.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  UINT m_nIDHelp = 0;
  UINT m_lpszTemplateName = 0;
  CWnd *m_pParentWnd = nullptr;

 protected:
  static const AFX_MSGMAP *GetThisMessageMap();
  const AFX_MSGMAP *GetMessageMap() const override;

 private:
  BOOL CreateFromTemplate(const res::DialogTemplate &dialogTemplate, CWnd *owner);
  // The owner takes input again, with the keyboard at the control that had it.
  void GiveOwnerBack();
  const res::DialogTemplate *indirect_ = nullptr;
  // While modal: the owner it disabled, and the control that had its focus.
  HWND owner_ = nullptr;
  HWND ownerFocus_ = nullptr;
  bool ownerDisabled_ = false;
  bool modal_ = false;
  bool ended_ = false;
  int result_ = IDCANCEL;
  UINT defId_ = IDOK;
};

// ---- Data exchange ----
class CDataExchange {
 public:
  CDataExchange(CWnd *dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  BOOL m_bSaveAndValidate;
  CWnd *m_pDlgWnd;
  // Marks the control that failed; Fail() ends the exchange with FALSE.
  HWND PrepareCtrl(UINT id);
  [[noreturn]] void Fail();
};

// Subclasses the dialog's control id with control (once).
void DDX_Control(CDataExchange *dx, UINT id, CWnd &control);
void DDX_Text(CDataExchange *dx, UINT id, CString &value);
// A number: a field that does not hold one fails the exchange.
void DDX_Text(CDataExchange *dx, UINT id, int &value);
void DDX_Text(CDataExchange *dx, UINT id, UINT &value);
void DDX_Check(CDataExchange *dx, UINT id, int &value);
