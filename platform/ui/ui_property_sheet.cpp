/*
 * Builds a dialog in memory around a list of pages and shows one page at a time, behind tabs or as
 * a wizard. Create and DoModal size the template and open the window; OnInitDialog then makes the
 * tabs and buttons, lays them out and activates the first page. Pages become child dialogs when
 * first activated and stay hidden, not destroyed, when left. Tab clicks arrive in OnNotify,
 * buttons in OnCommand and PSM_ messages in DefWindowProc, and page changes from all three end in
 * Activate. The sheet keeps plain pointers to its pages and does not delete them, so they must
 * outlive their place in it.
 */
#include "platform/ui/ui_property_sheet.h"

#include <algorithm>

#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_dialog_units.h"
#include "platform/ui/ui_lifetime.h"

namespace {

// Dialog units of the sheet's frame.
constexpr int kMargin = 7;
constexpr int kTabRow = 14;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;
constexpr int kMinimumPage = 100;

// Styles taken off a template when the page becomes a child. The frame has no place inside the
// sheet, and without WS_VISIBLE the page stays hidden until Activate has placed it and called
// OnSetActive.
constexpr DWORD kPageDropped =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | WS_THICKFRAME;

CRect DialogUnits(int left, int top, int right, int bottom) {
  return ui::DialogRectToPixels(CRect(left, top, right, bottom));
}

int ButtonsHeight() {
  return DialogUnits(0, 0, 0, kMargin + kButtonHeight + kMargin).Height();
}

// The 10 by 10 rectangle is a placeholder; Layout sets the real one. Later code finds the button
// by id through GetDlgItem, so callers may ignore the result, which is null on failure.
CButton *MakeButton(CWnd *sheet, UINT id, LPCWSTR text, bool visible) {
  auto *button = new CButton;
  if (!button->Create(text, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON | (visible ? WS_VISIBLE : 0),
                      CRect(0, 0, 10, 10), sheet, id)) {
    delete button;
    return nullptr;
  }
  ui::MarkLayerOwned(button->m_hWnd);
  button->SetFont(sheet->GetFont());
  return button;
}

// The page's own title, else its template's caption.
CString TabTitle(const CPropertyPage &page) {
  if ((page.m_psp.dwFlags & PSP_USETITLE) && page.m_psp.pszTitle) return CString(page.m_psp.pszTitle);
  const res::DialogTemplate *pageTemplate = page.PageTemplate();
  return CString(pageTemplate ? pageTemplate->caption.c_str() : u"");
}

}  // namespace

// ---- CPropertyPage ----

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) {
  Construct(templateId, captionId);
}

void CPropertyPage::Construct(UINT templateId, UINT captionId) {
  m_lpszTemplateName = templateId;
  m_nIDHelp = templateId;
  m_psp.pszTemplate = templateId;
  if (captionId) {
    title_.LoadString(captionId);
    m_psp.dwFlags |= PSP_USETITLE;
    // Points into title_'s own buffer, so whoever changes title_ must set this pointer again.
    m_psp.pszTitle = title_.GetString();
  }
}

void CPropertyPage::ConstructIndirect(const res::DialogTemplate *pageTemplate, LPCWSTR title) {
  m_psp.dwFlags |= PSP_DLGINDIRECT;
  m_psp.pResource = pageTemplate;
  if (title) {
    title_ = title;
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = title_.GetString();
  }
}

// An indirect template is used through the caller's pointer and must live as long as the page may
// ask for it; otherwise the template is looked up by id. The callers test for null.
const res::DialogTemplate *CPropertyPage::PageTemplate() const {
  return (m_psp.dwFlags & PSP_DLGINDIRECT) ? m_psp.pResource : res::FindDialogTemplate(m_psp.pszTemplate);
}

BOOL CPropertyPage::OnSetActive() {
  return TRUE;
}

// UpdateData(TRUE) moves the controls' contents into members and gives FALSE when validation
// fails. That refusal stops a tab change, a wizard step or OK.
BOOL CPropertyPage::OnKillActive() {
  return UpdateData(TRUE);
}

// The answer steers WizardStep: 0 goes to the neighbouring page, -1 stays, and another value is
// the template id of the page to go to. OnWizardBack answers alike.
LRESULT CPropertyPage::OnWizardNext() {
  return 0;
}

LRESULT CPropertyPage::OnWizardBack() {
  return 0;
}

BOOL CPropertyPage::OnWizardFinish() {
  return TRUE;
}

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

BOOL CPropertyPage::PreTranslateMessage(MSG *) {
  return FALSE;
}

void CPropertyPage::SetModified(BOOL) {}

// ---- CPropertySheet ----

CPropertySheet::CPropertySheet() = default;

CPropertySheet::CPropertySheet(UINT captionId, CWnd *parent, UINT selectPage) {
  caption_.LoadString(captionId);
  m_pParentWnd = parent;
  m_psh.nStartPage = selectPage;
}

CPropertySheet::CPropertySheet(LPCWSTR caption, CWnd *parent, UINT selectPage)
    : caption_(caption ? caption : u"") {
  m_pParentWnd = parent;
  m_psh.nStartPage = selectPage;
}

// Destroying the window here, while the object is still a CPropertySheet, lets WM_DESTROY reach
// this class's DefWindowProc.
CPropertySheet::~CPropertySheet() {
  if (IsWindow()) DestroyWindow();
}

void CPropertySheet::SetWizardMode() {
  m_psh.dwFlags |= PSH_WIZARD;
}

BOOL CPropertySheet::IsWizard() const {
  return (m_psh.dwFlags & PSH_WIZARD) != 0;
}

void CPropertySheet::SetTitle(LPCWSTR title) {
  caption_ = title ? title : u"";
  if (IsWindow()) SetWindowText(caption_);
}

void CPropertySheet::EnableStackedTabs(BOOL stacked) {
  stacked_ = stacked != FALSE;
}

// Sizes the sheet, in dialog units, for its widest and its tallest page, but at least 100 by 50.
// At that minimum a modal tabbed sheet is 100 + 14 + 4 = 118 wide and 50 + 7 + 14 + 4 + 28 = 103
// high, the 28 being the button row with its margins. Pages added after this do not enlarge the
// window.
void CPropertySheet::BuildTemplate(DWORD style, bool modal) {
  int width = kMinimumPage;
  int height = kMinimumPage / 2;
  for (CPropertyPage *page : pages_) {
    if (const res::DialogTemplate *pageTemplate = page->PageTemplate()) {
      width = std::max(width, static_cast<int>(pageTemplate->cx));
      height = std::max(height, static_cast<int>(pageTemplate->cy));
    }
  }
  template_ = res::DialogTemplate{};
  template_.caption = caption_.Str();
  template_.style = style;
  if (IsWizard()) {
    template_.cx = width;
    template_.cy = (modal ? kMargin : 0) + height + kMargin + kButtonHeight + kMargin;
  } else {
    template_.cx = width + 2 * kMargin + 4;
    template_.cy = height + kMargin + kTabRow + 4 + (modal ? kMargin + kButtonHeight + kMargin : kMargin);
  }
}

BOOL CPropertySheet::Create(CWnd *parent, DWORD style, DWORD exStyle) {
  if (style == static_cast<DWORD>(-1))
    style = WS_SYSMENU | WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE;
  modal_ = false;
  BuildTemplate(style, false);
  template_.exStyle = exStyle;
  return CreateIndirect(&template_, parent);
}

INT_PTR CPropertySheet::DoModal() {
  // Set before the window exists, because OnInitDialog, Layout and PageArea read it to decide on
  // buttons and the room for them.
  modal_ = true;
  BuildTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, true);
  InitModalIndirect(&template_, m_pParentWnd);
  INT_PTR result = CDialog::DoModal();
  modal_ = false;
  return result;
}

// The order matters: Layout can only place controls that exist, and Activate fits the page to the
// tabs as Layout left them.
BOOL CPropertySheet::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!IsWizard()) {
    tabs_ = new CTabCtrl;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (stacked_ ? TCS_MULTILINE : 0);
    if (!tabs_->Create(style, CRect(0, 0, 10, 10), this, AFX_IDC_TAB_CONTROL)) {
      delete tabs_;
      tabs_ = nullptr;
      return FALSE;
    }
    ui::MarkLayerOwned(tabs_->m_hWnd);
    tabs_->SetFont(GetFont());
    for (size_t i = 0; i < pages_.size(); ++i) tabs_->InsertItem(static_cast<int>(i), TabTitle(*pages_[i]));
  }
  bool hasHelp = m_psh.dwFlags & PSH_HASHELP;
  // Only a modal sheet gets buttons. In a modeless one the GetDlgItem lookups for them find
  // nothing, which the code below allows for.
  if (IsWizard() && modal_) {
    MakeButton(this, ID_WIZBACK, u"< &Back", true);
    MakeButton(this, ID_WIZNEXT, u"&Next >", true);
    MakeButton(this, ID_WIZFINISH, u"Finish", false);
    MakeButton(this, IDCANCEL, u"Cancel", true);
    MakeButton(this, IDHELP, u"&Help", hasHelp);
    SetDefID(ID_WIZNEXT);
  } else if (modal_) {
    MakeButton(this, IDOK, u"OK", true);
    MakeButton(this, IDCANCEL, u"Cancel", true);
    MakeButton(this, IDHELP, u"&Help", hasHelp);
    SetDefID(IDOK);
  }
  Layout();
  // A start page past the end becomes the last: 5 with three pages gives 2. With no pages it is -1
  // and nothing is activated until AddPage brings one.
  int start = std::min<int>(static_cast<int>(m_psh.nStartPage), static_cast<int>(pages_.size()) - 1);
  active_ = -1;
  if (start >= 0) Activate(start, false);
  if (IsWizard()) ApplyWizardButtons();
  return TRUE;
}

void CPropertySheet::Layout() {
  CRect client;
  GetClientRect(&client);
  CRect margin = DialogUnits(0, 0, kMargin, kMargin);
  int buttons = modal_ ? ButtonsHeight() : 0;
  if (tabs_) {
    // ButtonsHeight already includes the margin above the buttons, which is also the one below the
    // tabs, so a modal sheet adds one margin back rather than leaving two.
    tabs_->MoveWindow(margin.Width(), margin.Height(), client.Width() - 2 * margin.Width(),
                      client.Height() - buttons - 2 * margin.Height() + (modal_ ? margin.Height() : 0));
  }
  if (!modal_) return;
  CRect button = DialogUnits(0, 0, kButtonWidth, kButtonHeight);
  int gap = DialogUnits(0, 0, kButtonGap, 0).Width();
  int x = client.Width() - margin.Width();
  int y = client.Height() - margin.Height() - button.Height();
  // From the right; Next and Finish share one place.
  std::vector<std::vector<UINT>> places;
  if (m_psh.dwFlags & PSH_HASHELP) places.push_back({IDHELP});
  places.push_back({IDCANCEL});
  if (IsWizard()) {
    places.push_back({ID_WIZNEXT, ID_WIZFINISH});
    places.push_back({ID_WIZBACK});
  } else {
    places.push_back({IDOK});
  }
  // Each place is used up even if its control is missing. In dialog units the first button starts
  // 7 + 50 = 57 from the right edge, the second 57 + 4 + 50 = 111.
  for (const std::vector<UINT> &place : places) {
    x -= button.Width();
    for (UINT id : place) {
      if (CWnd *control = GetDlgItem(id)) control->MoveWindow(x, y, button.Width(), button.Height());
    }
    x -= gap;
  }
}

CRect CPropertySheet::PageArea() {
  CRect client;
  GetClientRect(&client);
  // Without a tab row (none, or hidden) the pages take the whole client area;
  // a modal wizard keeps the dialog's margin above them, as it lays out its
  // own frame (a wizard embedded in another window is placed by it).
  if (!tabs_ || !(tabs_->GetStyle() & WS_VISIBLE)) {
    const int top = IsWizard() && modal_ ? DialogUnits(0, 0, 0, kMargin).Height() : 0;
    return CRect(0, top, client.Width(), client.Height() - (modal_ ? ButtonsHeight() : 0));
  }
  CRect area;
  tabs_->GetWindowRect(&area);
  ScreenToClient(&area);
  // With FALSE, AdjustRect turns the tab control's whole rectangle into the display area below its
  // tabs.
  tabs_->AdjustRect(FALSE, &area);
  return area;
}

// Makes the page at index the visible one, creating its window if needed. False means the index is
// out of range, the current page refused to be left, or the new page could not be created; active_
// is then unchanged. Callers pass askToLeave false when the page was already asked or there is
// none to ask.
bool CPropertySheet::Activate(int index, bool askToLeave) {
  if (index < 0 || index >= static_cast<int>(pages_.size())) return false;
  CPropertyPage *current = GetActivePage();
  // Selected again, the active page is fitted to the tabs' display area,
  // which may have changed since it was shown.
  if (index == active_ && current && current->IsWindow()) {
    current->MoveWindow(PageArea());
    return true;
  }
  if (askToLeave && active_ >= 0 && current && current->IsWindow() && !current->OnKillActive()) return false;
  // Where the keyboard is before the pages change: a click outside the
  // sheet that made it step keeps it.
  CWnd *focus = CWnd::GetFocus();
  const bool keyboardInSheet = !focus || focus == this || IsChild(focus);
  CPropertyPage *page = pages_[static_cast<size_t>(index)];
  if (!page->IsWindow()) {
    const res::DialogTemplate *pageTemplate = page->PageTemplate();
    if (!pageTemplate) return false;
    // A copy, so that the changes to style and position do not reach the shared template.
    page->childTemplate_ = *pageTemplate;
    page->childTemplate_.style = (pageTemplate->style & ~kPageDropped) | WS_CHILD | DS_CONTROL;
    page->childTemplate_.x = 0;
    page->childTemplate_.y = 0;
    if (!page->CreateIndirect(&page->childTemplate_, this)) return false;
  }
  // Hidden only once the new page has a window, so a failed creation leaves the old page showing.
  if (active_ >= 0 && current && current != page && current->IsWindow()) current->ShowWindow(SW_HIDE);
  // Set before OnSetActive, so that a page asking for the active page there gets itself.
  active_ = index;
  page->MoveWindow(PageArea());
  if (tabs_) tabs_->SetCurSel(index);
  page->OnSetActive();
  if (page->IsWindow()) page->ShowWindow(SW_SHOW);
  // A wizard's next page takes the keyboard at its first field when the
  // keyboard was in the sheet; the button that stepped may hide, and typing
  // must not press another.
  if (IsWizard() && keyboardInSheet && page != current && page->IsWindow()) page->FocusFirstField();
  return true;
}

void CPropertySheet::AddPage(CPropertyPage *page) {
  if (!page) return;
  pages_.push_back(page);
  if (!IsWindow()) return;
  if (tabs_) tabs_->InsertItem(static_cast<int>(pages_.size()) - 1, TabTitle(*page));
  // The first page added to an open, empty sheet is shown at once.
  if (active_ < 0) Activate(0, false);
}

void CPropertySheet::RemovePage(CPropertyPage *page) {
  RemovePage(GetPageIndex(page));
}

void CPropertySheet::RemovePage(int index) {
  if (index < 0 || index >= static_cast<int>(pages_.size())) return;
  CPropertyPage *page = pages_[static_cast<size_t>(index)];
  bool wasActive = index == active_;
  pages_.erase(pages_.begin() + index);
  if (tabs_ && tabs_->IsWindow()) tabs_->DeleteItem(index);
  if (page->IsWindow()) page->DestroyWindow();
  if (wasActive) {
    active_ = -1;
    if (!pages_.empty() && IsWindow()) Activate(std::min(index, static_cast<int>(pages_.size()) - 1), false);
  } else if (index < active_) {
    --active_;
    if (tabs_) tabs_->SetCurSel(active_);
  }
}

int CPropertySheet::GetPageCount() const {
  return static_cast<int>(pages_.size());
}

CPropertyPage *CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage *page) const {
  auto found = std::find(pages_.begin(), pages_.end(), page);
  return found == pages_.end() ? -1 : static_cast<int>(found - pages_.begin());
}

CPropertyPage *CPropertySheet::GetActivePage() const {
  return GetPage(GetActiveIndex());
}

int CPropertySheet::GetActiveIndex() const {
  // Before the window exists the start page stands in for the active one, and SetActivePage
  // changes it.
  return m_hWnd ? active_ : static_cast<int>(m_psh.nStartPage);
}

BOOL CPropertySheet::SetActivePage(int index) {
  if (!IsWindow()) {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return FALSE;
    m_psh.nStartPage = static_cast<UINT>(index);
    return TRUE;
  }
  // Ends in Activate with askToLeave true, so the current page can refuse. A page that is not in
  // the sheet gives index -1 and so FALSE.
  return static_cast<BOOL>(SendMessage(PSM_SETCURSEL, static_cast<WPARAM>(index)));
}

BOOL CPropertySheet::SetActivePage(CPropertyPage *page) {
  return SetActivePage(GetPageIndex(page));
}

CTabCtrl *CPropertySheet::GetTabControl() const {
  return tabs_;
}

void CPropertySheet::SetWizardButtons(DWORD flags) {
  SendMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(flags));
}

void CPropertySheet::PressButton(int button) {
  // Posted, not sent: the press happens after the caller has returned to the message loop, so a
  // page may call this from its own handler.
  PostMessage(PSM_PRESSBUTTON, static_cast<WPARAM>(button));
}

void CPropertySheet::SetFinishText(LPCWSTR text) {
  if (CWnd *finish = GetDlgItem(ID_WIZFINISH)) finish->SetWindowText(text);
  // Replaces all flags, so Back is disabled and Finish takes Next's place.
  wizardButtons_ = PSWIZB_FINISH;
  ApplyWizardButtons();
}

// Brings the three wizard buttons in line with wizardButtons_; without them, as in a modeless or
// tabbed sheet, it does nothing.
void CPropertySheet::ApplyWizardButtons() {
  CWnd *back = GetDlgItem(ID_WIZBACK);
  CWnd *next = GetDlgItem(ID_WIZNEXT);
  CWnd *finish = GetDlgItem(ID_WIZFINISH);
  if (!back || !next || !finish) return;
  // A disabled Finish still counts as shown and hides Next, since both occupy one place.
  bool finishShown = wizardButtons_ & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
  back->EnableWindow((wizardButtons_ & PSWIZB_BACK) != 0);
  next->EnableWindow((wizardButtons_ & PSWIZB_NEXT) != 0);
  next->ShowWindow(finishShown ? SW_HIDE : SW_SHOWNA);
  finish->EnableWindow((wizardButtons_ & PSWIZB_FINISH) != 0);
  finish->ShowWindow(finishShown ? SW_SHOWNA : SW_HIDE);
  // The default button follows the visible one, so that Enter does not go to a hidden button.
  SetDefID(finishShown ? ID_WIZFINISH : ID_WIZNEXT);
}

void CPropertySheet::WizardStep(UINT button) {
  CPropertyPage *page = GetActivePage();
  if (!page) return;
  if (button == ID_WIZFINISH) {
    if (page->OnWizardFinish()) EndDialog(ID_WIZFINISH);
    return;
  }
  LRESULT answer = button == ID_WIZNEXT ? page->OnWizardNext() : page->OnWizardBack();
  // The page's handler may itself have closed the sheet, so the window is checked before going on.
  if (answer == -1 || !IsWindow()) return;
  int target = active_ + (button == ID_WIZNEXT ? 1 : -1);
  if (answer != 0) {
    // An id that matches no page leaves -1, which Activate rejects, so the wizard stays where it
    // is.
    target = -1;
    for (size_t i = 0; i < pages_.size(); ++i) {
      const res::DialogTemplate *pageTemplate = pages_[i]->PageTemplate();
      if (pageTemplate && pageTemplate->id == static_cast<uint32_t>(answer)) target = static_cast<int>(i);
    }
  }
  Activate(target, true);
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) {
  auto *header = reinterpret_cast<NMHDR *>(lParam);
  if (tabs_ && header && header->hwndFrom == tabs_->m_hWnd) {
    if (header->code == TCN_SELCHANGING) {
      CPropertyPage *page = GetActivePage();
      *result = page && page->IsWindow() && !page->OnKillActive() ? TRUE : FALSE;
      return TRUE;
    }
    if (header->code == TCN_SELCHANGE) {
      // The page already agreed to be left in TCN_SELCHANGING; asking again would run its
      // validation twice.
      Activate(tabs_->GetCurSel(), false);
      *result = 0;
      return TRUE;
    }
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  switch (id) {
    case ID_WIZBACK:
    case ID_WIZNEXT:
    case ID_WIZFINISH: WizardStep(id); return TRUE;
    case IDOK: {
      CPropertyPage *page = GetActivePage();
      // A refusal by the active page keeps the sheet open, before any page has had OnOK.
      if (page && page->IsWindow() && !page->OnKillActive()) return TRUE;
      // Loops over a copy, so a handler that adds or removes pages does not upset the iteration.
      // Pages that were never shown have no window and are skipped.
      for (CPropertyPage *each : std::vector<CPropertyPage *>(pages_)) {
        if (each->IsWindow()) each->OnOK();
      }
      EndDialog(IDOK);
      return TRUE;
    }
    case IDCANCEL:
      for (CPropertyPage *each : std::vector<CPropertyPage *>(pages_)) {
        if (each->IsWindow()) each->OnCancel();
      }
      EndDialog(IDCANCEL);
      return TRUE;
    case IDHELP:
      if (CPropertyPage *page = GetActivePage(); page && page->IsWindow()) {
        page->SendMessage(WM_COMMAND, MAKEWPARAM(IDHELP, BN_CLICKED), lParam);
      }
      return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

LRESULT CPropertySheet::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case PSM_SETWIZBUTTONS:
      wizardButtons_ = lParam;
      ApplyWizardButtons();
      return 0;
    case PSM_PRESSBUTTON: {
      // wParam is the index: 1 presses Next and 3 OK, while 4 holds 0 and is ignored.
      static constexpr UINT kButtons[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, 0, IDCANCEL, IDHELP};
      if (wParam < std::size(kButtons) && kButtons[wParam]) {
        CWnd *button = GetDlgItem(kButtons[wParam]);
        // A disabled button blocks the press, but a missing one does not, so a modeless wizard
        // without buttons can still be stepped this way.
        if (!button || button->IsWindowEnabled()) {
          SendMessage(WM_COMMAND, MAKEWPARAM(kButtons[wParam], BN_CLICKED),
                      reinterpret_cast<LPARAM>(button ? button->m_hWnd : nullptr));
        }
      }
      return 0;
    }
    case PSM_SETCURSEL: return Activate(static_cast<int>(wParam), true) ? TRUE : FALSE;
    case WM_DESTROY:
      // Back to the state without a window, so that nothing reaches for the old tab control and
      // the sheet can be opened again.
      active_ = -1;
      tabs_ = nullptr;
      break;
  }
  return CDialog::DefWindowProc(message, wParam, lParam);
}
