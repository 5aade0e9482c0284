/*
 * Runs a small wizard that edits a copy of one settings row, made up of pages created on demand by
 * registered makers. Run prepares the settings, picks the start page from the setting code and
 * shows the sheet modally; OnInitDialog then arranges the buttons and builds the first page.
 * ShowPage creates a page once and reuses it when its code comes up again. The sheet owns its
 * pages and a reference to the settings until it is destroyed. FitToLayout adapts the sheet's
 * height to the content of a single page.
 */
#include "assistant/mini/mini_assistant.h"

#include "app/controls/window_sizing.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant_makers.h"
#include "assistant/mini/mini_assistant_page.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "platform/res/res_table_ids.h"

namespace {

using four_char_codes::C;

// The sheet's own layout.
constexpr int32_t kLabelColumn = 250;
constexpr int32_t kTopMargin = 20;
constexpr int32_t kColumnWidth = 250;
// OK of a single page sits this far right of Cancel.
constexpr int kOkGap = 8;
// Space around the separator line.
constexpr int kSeparatorGap = 10;
constexpr int kSeparatorHeight = 2;
constexpr int kBelowLayout = 10;

// Maps a setting code to the page its assistant opens with. singlePage selects the Cancel and OK
// form of the sheet and lets FitToLayout resize it.
struct StartPage {
  uint32_t settingCode;
  uint32_t pageCode;
  bool singlePage;
};

// For example, bsRC opens DCha as a lone page, while DRes begins at DHNa and has Back and
// Continue. Run refuses a code that isn't listed here.
constexpr StartPage kStartPages[] = {
    {C("6fwl"), C("v6FW"), true}, {C("DRes"), C("DHNa"), false}, {C("boMA"), C("BOpt"), true},
    {C("bsRC"), C("DCha"), true}, {C("ecMA"), C("Snap"), true},  {C("fire"), C("FWSe"), false},
    {C("hoMA"), C("Host"), true}, {C("scMA"), C("SCAC"), false}, {C("tACL"), C("Time"), true},
    {C("usrd"), C("AcUs"), true}, {C("woMA"), C("WOpt"), true},
};

const StartPage *FindStartPage(uint32_t settingCode) {
  for (const StartPage &start : kStartPages) {
    if (start.settingCode == settingCode) return &start;
  }
  return nullptr;
}

MiniAssistantPageMaker FindMaker(uint32_t code) {
  auto &makers = MiniAssistantMakers();
  auto found = makers.find(code);
  return found == makers.end() ? nullptr : found->second;
}

// The child's rectangle in the parent's client coordinates, which MoveWindow expects for a child
// window.
CRect RectIn(const CWnd *parent, const CWnd *child) {
  CRect rect;
  child->GetWindowRect(&rect);
  parent->ScreenToClient(&rect);
  return rect;
}

void MoveBy(const CWnd *parent, CWnd *child, int dy) {
  // Callers can pass the result of GetDlgItem directly, even when the control doesn't exist.
  if (!child) return;
  CRect rect = RectIn(parent, child);
  child->MoveWindow(rect.left, rect.top + dy, rect.Width(), rect.Height());
}

}  // namespace

BEGIN_MESSAGE_MAP(MiniAssistant, CPropertySheet)
ON_MESSAGE(WM_WD_ASSISTANT_GO_NEXT, OnGoNext)
ON_MESSAGE(WM_WD_ASSISTANT_GO_BACK, OnGoBack)
END_MESSAGE_MAP()

MiniAssistant::MiniAssistant(BaseStationConfigWin *session, UINT captionId, CWnd *parent, UINT startPage)
    : CPropertySheet(captionId, parent, startPage), session(session) {
  // Always a wizard: its buttons are Back, Continue, Done (or Cancel and OK
  // alone), never a tabbed sheet's.
  SetWizardMode();
  // Help keeps its place right of Cancel, hidden; a single page's OK takes it.
  m_psh.dwFlags |= PSH_HASHELP;
}

MiniAssistant::~MiniAssistant() {
  // The window goes before the pages, and a page is removed from the sheet before it is deleted,
  // so the sheet isn't left pointing at freed pages.
  if (GetSafeHwnd()) DestroyWindow();
  for (MiniAssistantPage *page : pages) {
    RemovePage(page);
    delete page;
  }
  pages.clear();
  SetSettings(nullptr);
}

MiniAssistantPageMaker MiniAssistant::RegisterPageMaker(uint32_t code, MiniAssistantPageMaker maker) {
  auto &makers = MiniAssistantMakers();
  // The earlier maker is looked up before the table changes, so a caller can register it again
  // later. A null maker removes the entry.
  MiniAssistantPageMaker previous = FindMaker(code);
  if (maker) {
    makers[code] = maker;
  } else {
    makers.erase(code);
  }
  return previous;
}

void MiniAssistant::SetSettings(KVTypeRef newSettings) {
  // Retaining first matters when the same object is passed again: releasing it first could free it
  // before it is stored.
  if (newSettings) KVRetain(newSettings);
  KVRelease(settings);
  settings = newSettings;
}

bool MiniAssistant::Run(uint32_t code, KVTypeRef row, KVTypeRef rowContext) {
  settingCode = code;
  // The pages edit a deep copy, so the caller's row stays unchanged even if the user cancels.
  // Without a row the edit starts from an empty dictionary.
  KVTypeRef edited = row ? KVCreateDeepCopy(nullptr, row) : KVDictionaryCreateStandard();
  if (!KVIsDictionary(edited)) {
    KVRelease(edited);
    return false;
  }
  SetSettings(edited);
  // SetSettings has taken its own reference, so the one from creating the copy is given up here.
  KVRelease(edited);
  // No reference is taken, so the caller has to keep rowContext alive while the assistant uses it.
  context = rowContext;
  const StartPage *start = FindStartPage(code);
  if (!start) return false;
  singlePage = start->singlePage;
  // The start page has to be in the sheet before DoModal, because OnInitDialog takes the active
  // page and builds it.
  if (!ShowPage(start->pageCode)) return false;
  return DoModal() == ID_WIZFINISH;
}

bool MiniAssistant::HasOptionsFor(uint32_t code) {
  if (code != C("woMA")) return true;
  MiniAssistantPageMaker maker = FindMaker(C("WOpt"));
  if (!maker) return false;
  // Asks a temporary page that is not added to the sheet. It is deleted here, as nothing else owns
  // it.
  MiniAssistantPage *page = maker(session);
  bool content = page && page->HasContent();
  delete page;
  return content;
}

MiniAssistantPage *MiniAssistant::ShowPage(uint32_t code) {
  MiniAssistantPage *page = nullptr;
  for (MiniAssistantPage *each : pages) {
    if (each->GetPageCode() == code) page = each;
  }
  if (!page) {
    MiniAssistantPageMaker maker = FindMaker(code);
    page = maker ? maker(session) : nullptr;
    if (!page) return nullptr;
  }
  if (GetPageIndex(page) < 0) {
    // The owner is set before the page joins the sheet, so code that runs on activation can
    // already reach it.
    page->owner = this;
    pages.push_back(page);
    AddPage(page);
    UpdateTitle();
  }
  SetActivePage(page);
  UpdateTitle();
  return page;
}

void MiniAssistant::SetWizardButtons(DWORD flags) {
  // Posting lets the change arrive after the message in progress is handled, as Windows asks of
  // pages that set the buttons while being activated.
  if (GetSafeHwnd()) PostMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(flags));
}

void MiniAssistant::UpdateTitle() {
  auto *page = dynamic_cast<MiniAssistantPage *>(GetActivePage());
  if (!page) return;
  std::string key;
  page->GetTitleKey(&key);
  CString title;
  // Without a key or a matching string the title stays as it was.
  if (!key.empty() && GetLocalizedString(kAssistantTextsTable, key.c_str(), &title) == kStringFound) {
    SetTitle(title);
  }
}

BOOL MiniAssistant::OnInitDialog() {
  hasFrame_ = false;
  CPropertySheet::OnInitDialog();
  layout.Attach(this, kLabelColumn, kTopMargin);
  layout.SetColumnWidth(kColumnWidth);
  if (CWnd *help = GetDlgItem(IDHELP)) help->ShowWindow(SW_HIDE);
  CWnd *cancel = GetDlgItem(IDCANCEL);
  CWnd *finish = GetDlgItem(ID_WIZFINISH);
  if (cancel) {
    // The wizard's separator line, 10 pixels above the buttons.
    CRect client;
    GetClientRect(&client);
    // With Cancel's top at 300 the line starts at 288 and is 2 high, which leaves 10 pixels above
    // the button.
    const int y = RectIn(this, cancel).top - kSeparatorGap - kSeparatorHeight;
    layout.SetCursorY(y);
    layout.AddSeparatorLine(0, client.Width(), "separator");
    if (CWnd *line = SeparatorLine()) line->MoveWindow(0, y, client.Width(), kSeparatorHeight);
  }
  if (singlePage) {
    if (CWnd *back = GetDlgItem(ID_WIZBACK)) back->ShowWindow(SW_HIDE);
    if (CWnd *next = GetDlgItem(ID_WIZNEXT)) next->ShowWindow(SW_HIDE);
    if (finish) {
      finish->SetWindowText(GeneralText("OK"));
      if (cancel) {
        // OK takes the place right of Cancel and keeps its own height and size: with Cancel ending
        // at 200 it starts at 208.
        CRect cancelRect = RectIn(this, cancel);
        CRect finishRect = RectIn(this, finish);
        finish->MoveWindow(cancelRect.right + kOkGap, finishRect.top, finishRect.Width(),
                           finishRect.Height());
      }
    }
  } else {
    if (CWnd *next = GetDlgItem(ID_WIZNEXT))
      next->SetWindowText(LocalizedText(kPageTitlesTable, "title_Continue"));
    if (CWnd *back = GetDlgItem(ID_WIZBACK))
      back->SetWindowText(LocalizedText(kPageTitlesTable, "title_Back"));
    if (finish) finish->SetWindowText(GeneralText("Done"));
  }
  UpdateTitle();
  // The first page builds once, fitted to the frame, before the sheet shows.
  hasFrame_ = true;
  if (auto *page = dynamic_cast<MiniAssistantPage *>(GetActivePage())) {
    page->BuildLayout();
    page->UpdateButtons();
  }
  return TRUE;
}

// Finds the line by type, as the first CStatic among the sheet's direct children. Another static
// control placed ahead of it would be taken for the line.
CWnd *MiniAssistant::SeparatorLine() const {
  for (CWnd *child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    if (dynamic_cast<CStatic *>(child)) return child;
  }
  return nullptr;
}

void MiniAssistant::FitToLayout(WDLayoutManager *manager) {
  if (!singlePage || !manager || !GetSafeHwnd()) return;
  // The layout's cursor is in the page's coordinates; the page sits below
  // the sheet's top margin.
  CPropertyPage *first = GetPage(0);
  const int pageTop = first && first->IsWindow() ? RectIn(this, first).top : 0;
  const int bottom = pageTop + manager->CursorY() + kBelowLayout;
  CWnd *line = SeparatorLine();
  int dy = 0;
  if (line) {
    // With the page's top at 20 and the cursor at 200, bottom is 230. A line at 188 then moves by
    // 52 to 240, 10 below the page, and the window is grown by the same amount.
    dy = bottom - RectIn(this, line).top + kSeparatorGap;
    MoveBy(this, line, dy);
  }
  GrowWindowAnimated(this, 0, dy, IsWindowVisible() != FALSE);
  if (first && first->IsWindow()) {
    CRect rect = RectIn(this, first);
    first->MoveWindow(rect.left, rect.top, rect.Width(), bottom - rect.top);
  }
  CWnd *finish = GetDlgItem(ID_WIZFINISH);
  if (!line || !finish) return;
  // Measured after the line has moved: with the line's bottom at 242 and the button's top at 200,
  // the buttons move by 52 to 252. Cancel gets the same shift and stays level with OK.
  const int buttonsDy = RectIn(this, line).bottom - RectIn(this, finish).top + kSeparatorGap;
  MoveBy(this, finish, buttonsDy);
  MoveBy(this, GetDlgItem(IDCANCEL), buttonsDy);
}

LRESULT MiniAssistant::OnGoNext(WPARAM, LPARAM) {
  auto *page = dynamic_cast<MiniAssistantPage *>(GetActivePage());
  if (!page) return 0;
  // A next code of 0 means there is nowhere to go, and the current page stays.
  if (uint32_t next = page->GetNextPageCode()) ShowPage(next);
  return 0;
}

LRESULT MiniAssistant::OnGoBack(WPARAM, LPARAM) {
  const int index = GetActiveIndex();
  // The first page has nothing before it, and an index of -1 means no page is active; both leave
  // the sheet as it is.
  if (index > 0) {
    SetActivePage(index - 1);
    UpdateTitle();
  }
  return 0;
}
