// CDialog: windows from dialog templates, modal loops, the keyboard of
// dialogs and the data exchange.
#include "platform/ui/ui_dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QWidget>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "platform/ui/ui_app.h"
#include "platform/ui/ui_dialog_units.h"
#include "platform/ui/ui_focus.h"
#include "platform/ui/ui_gdi.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_lifetime.h"
#include "platform/ui/ui_menu.h"

namespace {

// The open modal dialogs and their loops, innermost last.
std::vector<std::pair<const CDialog *, QEventLoop *>> &ModalLoops() {
  static std::vector<std::pair<const CDialog *, QEventLoop *>> loops;
  return loops;
}

// Whether owner is window's owner, or its owner's, and so on.
bool IsOwnedBy(HWND window, HWND owner) {
  for (HWND above = ::GetParent(window); above; above = ::GetParent(above)) {
    if (above == owner) return true;
  }
  return false;
}

// The program's top-level window the user works in: the one whose command
// runs now (it took the user's last click or key, or the program made it
// the foreground window since), when it is shown; else the window system's
// active one, when it is shown and takes input; null for none.
CWnd *WindowUserWorksIn() {
  HWND working = ui::WorkingWindow();
  if (working && ::IsWindowVisible(working)) return CWnd::FromHandle(working);
  QWidget *active = QApplication::activeWindow();
  ui::WindowRecord *record = active ? ui::RecordOfTopLevel(active) : nullptr;
  if (!record || !::IsWindowVisible(record->hwnd) || !::IsWindowEnabled(record->hwnd)) return nullptr;
  return record->wnd;
}

// The window a modal dialog belongs to: the top-level window of the parent
// it was given, else (none given, or one without a window) the window the
// user works in (a station's own configuration window), else the main
// window; and when modal dialogs are shown over that window already, the
// innermost of them, so that it waits too and the new one stays above it.
HWND ModalOwner(CWnd *parent) {
  CWnd *owner = parent && parent->IsWindow() ? parent->GetTopLevelParent() : WindowUserWorksIn();
  if (!owner) owner = AfxGetMainWnd();
  if (!owner || !owner->IsWindow()) return nullptr;
  for (auto open = ModalLoops().rbegin(); open != ModalLoops().rend(); ++open) {
    HWND dialog = open->first->GetSafeHwnd();
    // A hidden one gave its owner back: it waits for nothing.
    if (::IsWindowVisible(dialog) && IsOwnedBy(dialog, owner->m_hWnd)) return dialog;
  }
  return owner->m_hWnd;
}

bool WantsReturn(HWND hwnd) {
  ui::WindowRecord *record = ui::RecordOf(hwnd);
  return record && record->windowClass == ui::FindWindowClass(u"EDIT") && (record->style & ES_MULTILINE) &&
         (record->style & ES_WANTRETURN);
}

// Each control of the template: an object of the layer for its class.
bool CreateControl(const res::DialogControl &control, CWnd *dialog, HFONT font) {
  const ui::WindowClass *windowClass = ui::FindWindowClass(control.className);
  CWnd *object = windowClass && windowClass->makeObject ? windowClass->makeObject() : new CWnd;
  CRect rect = ui::DialogRectToPixels(CRect(control.x, control.y, control.x + control.cx, control.y + control.cy));
  if (!ui::CreateLayerWindow(object, control.exStyle, control.className.c_str(), control.text.c_str(),
                             (control.style | WS_CHILD) & ~WS_VISIBLE, rect, dialog->m_hWnd, control.id, nullptr)) {
    delete object;
    return false;
  }
  ui::MarkLayerOwned(object->m_hWnd);
  HWND hwnd = object->m_hWnd;
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (control.style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOWNA);
  return true;
}

HFONT TemplateFont(const res::DialogTemplate &dialogTemplate) {
  if (dialogTemplate.fontName.empty() || dialogTemplate.pointSize == 0) return DefaultGuiFont();
  static std::map<std::pair<std::u16string, uint16_t>, HFONT> fonts;
  HFONT &font = fonts[{dialogTemplate.fontName, dialogTemplate.pointSize}];
  if (!font) {
    CFont made;
    made.CreatePointFont(dialogTemplate.pointSize * 10, dialogTemplate.fontName.c_str());
    font = static_cast<HFONT>(made);
    made.Detach();
  }
  return font;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

BOOL CDialog::Create(UINT templateId, CWnd *parent) {
  m_lpszTemplateName = templateId;
  if (!m_nIDHelp) m_nIDHelp = templateId;
  const res::DialogTemplate *dialogTemplate = res::FindDialogTemplate(templateId);
  return dialogTemplate ? CreateIndirect(dialogTemplate, parent) : FALSE;
}

BOOL CDialog::CreateIndirect(const res::DialogTemplate *dialogTemplate, CWnd *parent) {
  if (!dialogTemplate) return FALSE;
  m_pParentWnd = parent;
  modal_ = false;
  ended_ = false;
  if (!CreateFromTemplate(*dialogTemplate, parent)) return FALSE;
  if ((dialogTemplate->style & WS_VISIBLE) && IsWindow()) ShowWindow(SW_SHOW);
  return TRUE;
}

void CDialog::InitModalIndirect(const res::DialogTemplate *dialogTemplate, CWnd *parent) {
  indirect_ = dialogTemplate;
  if (parent) m_pParentWnd = parent;
}

BOOL CDialog::CreateFromTemplate(const res::DialogTemplate &dialogTemplate, CWnd *owner) {
  DWORD style = dialogTemplate.style & ~WS_VISIBLE;
  CRect client = ui::DialogRectToPixels(CRect(dialogTemplate.x, dialogTemplate.y,
                                              dialogTemplate.x + dialogTemplate.cx,
                                              dialogTemplate.y + dialogTemplate.cy));
  if (!(style & WS_CHILD)) client.MoveToXY(0, 0);
  if (!ui::CreateLayerWindow(this, dialogTemplate.exStyle, u"#32770", dialogTemplate.caption.c_str(), style, client,
                             owner ? owner->m_hWnd : nullptr, dialogTemplate.id, nullptr)) {
    return FALSE;
  }
  if (dialogTemplate.menuId) ::SetMenu(m_hWnd, LoadMenuResource(dialogTemplate.menuId));
  HFONT font = TemplateFont(dialogTemplate);
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  defId_ = IDOK;
  for (const res::DialogControl &control : dialogTemplate.controls) {
    if (control.className == u"BUTTON" && (control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) defId_ = control.id;
  }
  HWND hwnd = m_hWnd;
  for (const res::DialogControl &control : dialogTemplate.controls) {
    if (!CreateControl(control, this, font)) {
      ::DestroyWindow(hwnd);
      return FALSE;
    }
  }
  if (!(style & WS_CHILD)) CenterWindow(owner);
  BOOL focusFirst = static_cast<BOOL>(SendMessage(WM_INITDIALOG));
  if (::IsWindow(hwnd)) ui::FitCheckBoxesToText(hwnd);
  if (focusFirst && IsWindow()) ui::FocusFirstControl(this, true);
  return ::IsWindow(hwnd);
}

INT_PTR CDialog::DoModal() {
  const res::DialogTemplate *dialogTemplate = indirect_ ? indirect_ : res::FindDialogTemplate(m_lpszTemplateName);
  if (!dialogTemplate) return -1;
  owner_ = ModalOwner(m_pParentWnd);
  CWnd *owner = CWnd::FromHandle(owner_);
  ownerDisabled_ = owner_ && ::IsWindowEnabled(owner_);
  // Disabled, the owner loses its focus: the control that had it gets it back.
  ownerFocus_ = ownerDisabled_ ? ui::FocusedControlIn(owner_) : nullptr;
  if (ownerDisabled_) ::EnableWindow(owner_, FALSE);
  modal_ = true;
  ended_ = false;
  result_ = IDCANCEL;
  if (!CreateFromTemplate(*dialogTemplate, owner)) {
    if (ownerDisabled_) ::EnableWindow(owner_, TRUE);
    ownerDisabled_ = false;
    modal_ = false;
    return -1;
  }
  if (!ended_) {
    ShowWindow(SW_SHOW);
    ui::StartModalTestHook(this);
    QEventLoop loop;
    ModalLoops().emplace_back(this, &loop);
    if (!ended_ && !ui::QuitRequested(nullptr)) loop.exec(QEventLoop::DialogExec);
    std::erase_if(ModalLoops(), [this](const auto &open) { return open.first == this; });
  }
  GiveOwnerBack();
  DestroyWindow();
  modal_ = false;
  return result_;
}

void CDialog::GiveOwnerBack() {
  if (!std::exchange(ownerDisabled_, false) || !::IsWindow(owner_)) return;
  ::EnableWindow(owner_, TRUE);
  ::SetForegroundWindow(owner_);
  ui::GiveFocusBack(owner_, ownerFocus_);
}

void CDialog::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  if (modal_) {
    auto loop = std::find_if(ModalLoops().begin(), ModalLoops().end(),
                             [this](const auto &open) { return open.first == this; });
    if (loop != ModalLoops().end()) loop->second->exit(0);
  } else {
    ShowWindow(SW_HIDE);
  }
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() {
  EndDialog(IDCANCEL);
}

void CDialog::SetDefID(UINT id) {
  SendMessage(DM_SETDEFID, id);
}

DWORD CDialog::GetDefID() const {
  return static_cast<DWORD>(SendMessage(DM_GETDEFID));
}

void CDialog::GotoDlgCtrl(CWnd *control) {
  if (control) SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
}

void CDialog::FocusFirstField() {
  ui::FocusFirstControl(this, true);
}

void CDialog::NextDlgCtrl() const {
  SendMessage(WM_NEXTDLGCTL, 0, FALSE);
}

void CDialog::PrevDlgCtrl() const {
  SendMessage(WM_NEXTDLGCTL, 1, FALSE);
}

BOOL CDialog::IsDialogMessage(MSG *msg) {
  if (msg->message != WM_KEYDOWN) return FALSE;
  HWND focus = msg->hwnd;
  if (msg->wParam == VK_ESCAPE) {
    CWnd *cancel = GetDlgItem(IDCANCEL);
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel ? cancel->m_hWnd : nullptr));
    return TRUE;
  }
  if (msg->wParam != VK_RETURN || WantsReturn(focus)) return FALSE;
  if (focus != m_hWnd && ui::IsPushButton(focus)) {
    SendMessageW(focus, BM_CLICK, 0, 0);
    return TRUE;
  }
  UINT id = LOWORD(GetDefID());
  CWnd *button = GetDlgItem(id);
  if (button && (!button->IsWindowEnabled() || !button->IsWindowVisible())) {
    MessageBeep(0);
    return TRUE;
  }
  SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button ? button->m_hWnd : nullptr));
  return TRUE;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCDESTROY && modal_ && !ended_) EndDialog(IDCANCEL);
  // A modal dialog hidden before its loop ends (a progress window closed by
  // its operation's result) gives its owner back at once: the window system
  // gives the owner the keyboard as the dialog goes, and keys typed there
  // from then on reach it. Shown again, it takes the owner again.
  if (message == WM_SHOWWINDOW && modal_ && !ended_) {
    if (!wParam) {
      GiveOwnerBack();
    } else if (!ownerDisabled_ && ::IsWindow(owner_) && ::IsWindowEnabled(owner_)) {
      ownerFocus_ = ui::FocusedControlIn(owner_);
      ownerDisabled_ = true;
      ::EnableWindow(owner_, FALSE);
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::PreTranslateMessage(MSG *msg) {
  return IsDialogMessage(msg);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_CLOSE: {
      CWnd *cancel = GetDlgItem(IDCANCEL);
      SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel ? cancel->m_hWnd : nullptr));
      return 0;
    }
    case DM_GETDEFID:
      return MAKELPARAM(defId_, DC_HASDEFID);
    case DM_SETDEFID: {
      UINT id = static_cast<UINT>(wParam);
      CWnd *old = GetDlgItem(defId_);
      if (old && id != defId_ && ui::IsPushButton(old->m_hWnd)) old->SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      defId_ = id;
      CWnd *button = GetDlgItem(id);
      if (button && ui::IsPushButton(button->m_hWnd)) button->SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return TRUE;
    }
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}

// ---- Data exchange ----

HWND CDataExchange::PrepareCtrl(UINT id) {
  CWnd *control = m_pDlgWnd->GetDlgItem(id);
  return control ? control->m_hWnd : nullptr;
}

void CDataExchange::Fail() {
  throw this;
}

void DDX_Control(CDataExchange *dx, UINT id, CWnd &control) {
  if (control.m_hWnd) return;
  HWND hwnd = dx->PrepareCtrl(id);
  if (!hwnd || !control.SubclassWindow(hwnd)) dx->Fail();
}

void DDX_Text(CDataExchange *dx, UINT id, CString &value) {
  if (!dx->PrepareCtrl(id)) return;
  if (dx->m_bSaveAndValidate) {
    dx->m_pDlgWnd->GetDlgItemText(id, value);
  } else {
    dx->m_pDlgWnd->SetDlgItemText(id, value);
  }
}

namespace {

void ExchangeNumber(CDataExchange *dx, UINT id, long long &value, bool isSigned) {
  HWND hwnd = dx->PrepareCtrl(id);
  if (!hwnd) return;
  if (!dx->m_bSaveAndValidate) {
    dx->m_pDlgWnd->SetDlgItemInt(id, static_cast<UINT>(value), isSigned);
    return;
  }
  BOOL translated = FALSE;
  UINT number = dx->m_pDlgWnd->GetDlgItemInt(id, &translated, isSigned);
  if (!translated) {
    MessageBeep(0);
    SetFocus(hwnd);
    dx->Fail();
  }
  value = isSigned ? static_cast<long long>(static_cast<int>(number)) : static_cast<long long>(number);
}

}  // namespace

void DDX_Text(CDataExchange *dx, UINT id, int &value) {
  long long number = value;
  ExchangeNumber(dx, id, number, true);
  value = static_cast<int>(number);
}

void DDX_Text(CDataExchange *dx, UINT id, UINT &value) {
  long long number = value;
  ExchangeNumber(dx, id, number, false);
  value = static_cast<UINT>(number);
}

void DDX_Check(CDataExchange *dx, UINT id, int &value) {
  HWND hwnd = dx->PrepareCtrl(id);
  if (!hwnd) return;
  if (dx->m_bSaveAndValidate) {
    value = static_cast<int>(SendMessageW(hwnd, BM_GETCHECK, 0, 0));
  } else {
    SendMessageW(hwnd, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}
