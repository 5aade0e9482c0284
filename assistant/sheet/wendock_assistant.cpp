#include "assistant/sheet/wendock_assistant.h"

#include <unistd.h>

#include "app/alerts/alerts.h"
#include "app/startup/admin_app.h"
#include "core/base/four_char_code.h"
#include "core/base/shell_open.h"
#include "station/discovery/discovery.h"
#include "station/session/base_station_config_win.h"
#include "platform/res/res_dialog_ids.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_HELP_NEXT_TO_PROGRAM = 562;
constexpr UINT IDS_HELP_CANNOT_OPEN = 176;

WendockAssistant *gAssistant = nullptr;

std::string FolderOf(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool OpenIfPresent(const std::string &path) {
  return !path.empty() && access(path.c_str(), R_OK) == 0 && ShellOpen(path.c_str()) == 0;
}

std::string ProgramFolder() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? FolderOf(std::string(path, static_cast<size_t>(length))) : std::string();
}

}  // namespace

AssistantWelcomePage::AssistantWelcomePage() : AssistantConfigPage(C("Welc"), IDD_ASSISTANT_PAGE) {}

void AssistantWelcomePage::ShowBaseStation(BaseStation *) {}

void AssistantWelcomePage::OnInstallVersion() {}

BEGIN_MESSAGE_MAP(WendockAssistant, CPropertySheet)
  ON_MESSAGE(WM_WD_ASSISTANT_GO_NEXT, OnGoNext)
  ON_MESSAGE(WM_WD_ASSISTANT_GO_BACK, OnGoBack)
  ON_MESSAGE(WM_WD_CANCEL_ASSISTANT, OnCancelAssistant)
END_MESSAGE_MAP()

WendockAssistant::WendockAssistant()
    : discovery_(std::make_unique<BaseDiscovery>()),
      configuredSummaryPage_(C("Reco")),
      unconfiguredSummaryPage_(C("BaPW")) {
  SetWizardMode();
  AddPage(&welcomePage_);
  gAssistant = this;
}

WendockAssistant::~WendockAssistant() {
  if (gAssistant == this) gAssistant = nullptr;
  discovery_->Stop();
}

WendockAssistant *GetWendockAssistant() { return gAssistant; }

void WendockAssistant::InitWirelessSupport() { hasWirelessInterface_ = false; }

void WendockAssistant::StartOver() {
  while (GetPageCount() > 0) RemovePage(GetPageCount() - 1);
  AddPage(&welcomePage_);
  if (GetSafeHwnd()) SetActivePage(&welcomePage_);
}

void WendockAssistant::ShowWizardButtons(bool show) {
  wizardButtonsShown_ = show;
  if (!GetSafeHwnd()) return;
  for (UINT id : {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, static_cast<UINT>(IDCANCEL), static_cast<UINT>(IDHELP)}) {
    if (CWnd *button = GetDlgItem(id)) button->ShowWindow(show ? SW_SHOW : SW_HIDE);
  }
}

LRESULT WendockAssistant::OnGoNext(WPARAM, LPARAM) {
  AssistantConfigPage *page = ActiveAssistantPage();
  uint32_t next = 0;
  if (page && page->ValidateAndChooseNext(&next) && GetActiveIndex() + 1 < GetPageCount()) {
    SetActivePage(GetActiveIndex() + 1);
  }
  return 0;
}

LRESULT WendockAssistant::OnGoBack(WPARAM, LPARAM) {
  if (GetSafeHwnd() && GetActiveIndex() > 0) SetActivePage(GetActiveIndex() - 1);
  return 0;
}

LRESULT WendockAssistant::OnCancelAssistant(WPARAM, LPARAM) {
  StartOver();
  ShowWizardButtons(false);
  return 0;
}

LRESULT WendockAssistant::OnWlanConnected(WPARAM, LPARAM) { return 0; }

LRESULT WendockAssistant::OnWlanConnectFailed(WPARAM, LPARAM) { return 0; }

AssistantConfigPage *WendockAssistant::ActiveAssistantPage() const {
  if (!GetSafeHwnd()) return nullptr;
  return dynamic_cast<AssistantConfigPage *>(GetActivePage());
}

bool WendockAssistant::ActivePageIs(uint32_t pageId) const {
  AssistantConfigPage *page = ActiveAssistantPage();
  return page && page->pageId() == pageId;
}

bool WendockAssistant::IsWelcomePageActive() const { return ActivePageIs(C("Welc")); }
bool WendockAssistant::IsCongratulationsPageActive() const { return ActivePageIs(C("Cong")); }
bool WendockAssistant::IsProblemSummaryPageActive() const { return ActivePageIs(C("PrbS")); }

bool WendockAssistant::ShowHelp(CWnd *, UINT topicId) {
  AdminApp *app = GetAdminApp();
  std::string startPage = app ? app->helpFilePath.ToUtf8() : std::string();
  if (!startPage.empty()) {
    if (OpenIfPresent(FolderOf(startPage) + "/" + std::to_string(topicId) + ".html")) return true;
    if (OpenIfPresent(startPage)) return true;
  }
  CString nextToProgram;
  nextToProgram.LoadString(IDS_HELP_NEXT_TO_PROGRAM);
  if (OpenIfPresent(ProgramFolder() + "/" + nextToProgram.ToUtf8())) return true;
  AlertById(IDS_HELP_CANNOT_OPEN, 0, false);
  return false;
}
