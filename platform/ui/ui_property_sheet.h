// CPropertySheet and CPropertyPage: tabbed sheets (modal, or embedded as a
// child window of another window) and wizards.
//
// Pages are child dialogs of the sheet made from their templates on their
// first activation (their OnInitDialog runs then). Leaving the active page,
// by a click on another tab, by SetActivePage or by a wizard button, first
// asks its OnKillActive: FALSE keeps it. A wizard's Next and Back ask the
// page's OnWizardNext/OnWizardBack: 0 moves to the neighbour, -1 stays, any
// other value is the template id of the page to show. The wizard's buttons
// follow PSM_SETWIZBUTTONS (sent or posted): Back 12323, Next 12324, Finish
// 12325 (in Next's place when Finish is asked for), Cancel and Help 9.
//
// A sheet whose tab control is hidden gives its pages its whole client area.
//
// CPropertySheet derives from CDialog here, so that it shares the dialogs'
// modal loop and keyboard.
#pragma once

#include <vector>

#include "platform/res/res.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_tab_ctrl.h"

constexpr DWORD PSH_HASHELP = 0x00000200;
constexpr DWORD PSH_WIZARD = 0x00000020;
constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
constexpr DWORD PSP_DLGINDIRECT = 0x00000001;
constexpr DWORD PSP_USETITLE = 0x00000008;
constexpr DWORD PSP_HASHELP = 0x00000020;

constexpr UINT ID_WIZBACK = 12323;
constexpr UINT ID_WIZNEXT = 12324;
constexpr UINT ID_WIZFINISH = 12325;
constexpr UINT AFX_IDC_TAB_CONTROL = 12320;

constexpr UINT PSM_SETCURSEL = WM_USER + 101;
constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;

constexpr LPARAM PSWIZB_BACK = 0x1;
constexpr LPARAM PSWIZB_NEXT = 0x2;
constexpr LPARAM PSWIZB_FINISH = 0x4;
constexpr LPARAM PSWIZB_DISABLEDFINISH = 0x8;

constexpr WPARAM PSBTN_BACK = 0;
constexpr WPARAM PSBTN_NEXT = 1;
constexpr WPARAM PSBTN_FINISH = 2;
constexpr WPARAM PSBTN_OK = 3;
constexpr WPARAM PSBTN_CANCEL = 5;
constexpr WPARAM PSBTN_HELP = 6;

class CPropertySheet;

struct PROPSHEETPAGEW {
  DWORD dwFlags;
  UINT pszTemplate;
  // With PSP_DLGINDIRECT: the template, kept alive by the caller.
  const res::DialogTemplate *pResource;
  LPCWSTR pszTitle;
};

struct PROPSHEETHEADERW {
  DWORD dwFlags;
  LPCWSTR pszCaption;
  UINT nStartPage;
};

class CPropertyPage : public CDialog {
 public:
  explicit CPropertyPage(UINT templateId = 0, UINT captionId = 0);
  void Construct(UINT templateId, UINT captionId = 0);
  // A template given by the caller, kept alive while the page exists.
  void ConstructIndirect(const res::DialogTemplate *pageTemplate, LPCWSTR title = nullptr);
  // The page's template, null when there is none.
  const res::DialogTemplate *PageTemplate() const;

  PROPSHEETPAGEW m_psp{};

  // The page becomes the active one: TRUE shows it.
  virtual BOOL OnSetActive();
  // The page is about to be left: FALSE keeps it active. The default
  // exchanges its data (UpdateData(TRUE)).
  virtual BOOL OnKillActive();
  // 0: the neighbour; -1: stay; else the template id of the page to show.
  virtual LRESULT OnWizardNext();
  virtual LRESULT OnWizardBack();
  // TRUE ends the wizard with ID_WIZFINISH.
  virtual BOOL OnWizardFinish();
  void OnOK() override;
  void OnCancel() override;
  // The sheet's Enter and Escape do the work, not the page's.
  BOOL PreTranslateMessage(MSG *msg) override;
  void SetModified(BOOL changed = TRUE);

 private:
  friend class CPropertySheet;
  CString title_;
  res::DialogTemplate childTemplate_;  // the template made a child of the sheet
};

class CPropertySheet : public CDialog {
 public:
  CPropertySheet();
  explicit CPropertySheet(UINT captionId, CWnd *parent = nullptr, UINT selectPage = 0);
  explicit CPropertySheet(LPCWSTR caption, CWnd *parent = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;

  PROPSHEETHEADERW m_psh{};

  void SetWizardMode();
  BOOL IsWizard() const;
  void SetTitle(LPCWSTR title);
  // Stacked tabs (several rows) allowed; before the window is made.
  void EnableStackedTabs(BOOL stacked);

  // Embedded: a child (or modeless) window of parent with no buttons.
  BOOL Create(CWnd *parent = nullptr, DWORD style = static_cast<DWORD>(-1), DWORD exStyle = 0);
  // Modal: IDOK, IDCANCEL or ID_WIZFINISH.
  INT_PTR DoModal() override;

  void AddPage(CPropertyPage *page);
  // Destroys the page's window (the object stays the caller's).
  void RemovePage(CPropertyPage *page);
  void RemovePage(int index);
  int GetPageCount() const;
  CPropertyPage *GetPage(int index) const;
  int GetPageIndex(const CPropertyPage *page) const;
  CPropertyPage *GetActivePage() const;
  int GetActiveIndex() const;
  // FALSE when the active page refused to be left or the index is wrong.
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage *page);
  CTabCtrl *GetTabControl() const;
  // PSM_SETWIZBUTTONS.
  void SetWizardButtons(DWORD flags);
  // PSM_PRESSBUTTON, posted.
  void PressButton(int button);
  void SetFinishText(LPCWSTR text);

  BOOL OnInitDialog() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void BuildTemplate(DWORD style, bool modal);
  void Layout();
  CRect PageArea();
  bool Activate(int index, bool askToLeave);
  void WizardStep(UINT button);
  void ApplyWizardButtons();
  CString caption_;
  std::vector<CPropertyPage *> pages_;
  int active_ = -1;
  bool stacked_ = true;
  bool modal_ = false;
  LPARAM wizardButtons_ = PSWIZB_BACK | PSWIZB_NEXT;
  CTabCtrl *tabs_ = nullptr;
  res::DialogTemplate template_;
};
