// The assistant's flow: the first page for a read station, showing the page
// of an id, Continue and Go Back over the sheet's page list, the reconfigure
// categories and More Info.
#include <algorithm>
#include <string>

#include "app/alerts/alerts.h"
#include "app/display/product_names.h"
#include "app/host/page_host.h"
#include "assistant/sheet/assistant_page_makers.h"
#include "assistant/sheet/more_info_texts.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "app/profiles/profile_dialogs.h"
#include "station/handle/base_station_handle.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

// Products from this id on have no Internet category of their own and
// reconfigure their wireless mode on RCAP.
constexpr int32_t kFirstProductWithModePage = 102;
// bsNM, the radios' network mode, and bsWM, the WDS mode.
constexpr int32_t kModeCreate = 0;
constexpr int32_t kModeJoin = 1;
constexpr int32_t kModeOff = 3;
constexpr int32_t kModeWDS = 10;
constexpr int32_t kModeExtend = 20;
constexpr int32_t kWDSMain = 1;
// The only bsWM value that gives kRoleWDS; any other counts as creating a network.
constexpr int32_t kWDSRemote = 3;

// The code's value at the radio path of index (-1: any radio); 0 when it
// cannot be read.
int32_t RadioInt(BaseStationConfigWin *session, int32_t radioIndex, uint32_t code) {
  // The 0 for an unreadable value equals kModeCreate, so a station whose bsNM cannot be read is
  // treated as one that creates its network.
  std::string path;
  MakeRadioKeyPath(&path, radioIndex, code);
  int32_t value = 0;
  return session->GetIntAtPath(path.c_str(), &value) == 0 ? value : 0;
}

// In WDS mode bsWM is taken from the 2.4 GHz radio and not from any radio. Unknown modes fall back
// to kRoleCreate.
int32_t NetworkRoleOf(BaseStationConfigWin *session) {
  switch (RadioInt(session, -1, C("bsNM"))) {
    case kModeJoin: return kRoleJoin;
    case kModeOff: return kRoleWirelessOff;
    case kModeWDS: {
      const int32_t radio = BaseStationHandle_Get2GHzRadioIndex(session->GetHandle());
      return RadioInt(session, radio, C("bsWM")) == kWDSRemote ? kRoleWDS : kRoleCreate;
    }
    case kModeExtend: return kRoleExtend;
    default: return kRoleCreate;
  }
}

// bsPU, else bsPP: whether the station holds profiles to restore.
bool ReadProfileFlag(BaseStationConfigWin *session, bool *flag) {
  // bsPP is read only when bsPU is off. False means that a read failed, not that there are no
  // profiles; *flag counts only on true.
  if (session->GetBool(C("bsPU"), *flag) != 0) return false;
  return *flag || session->GetBool(C("bsPP"), *flag) == 0;
}

}  // namespace

// A printer name that is empty or cannot be read counts as no printer.
bool SharesUSBPrinter(BaseStationConfigWin *session) {
  std::string printer;
  return session->HasCapability(C("RePr")) && session->GetString(C("prnI"), printer) == 0 && !printer.empty();
}

// Takes over the read session, derives the run's starting state from it and shows the first page.
// On false, session already points at the new session.
bool WendockAssistant::StartWithSession(BaseStationConfigWin *readSession) {
  session = readSession;
  int32_t connection = 0;
  if (!session || session->GetInt(C("bsIC"), &connection) != 0) return false;
  requireSecureLogin = session->SecureLoginOnly();
  // A bsIC of 2 gives 1, 3 gives 3, and any other value gives 0.
  internetKind = connection == 2 ? 1 : connection == 3 ? 3 : 0;
  previousNetworkRole = 0;
  networkRole = NetworkRoleOf(session);
  int32_t configuredTime = 0;
  bool hasProfiles = false;
  if (session->GetInt(C("ctim"), &configuredTime) != 0 || !ReadProfileFlag(session, &hasProfiles)) return false;
  // Offered only while ctim is 0 and profiles exist. The mark is kept in the session, so starting
  // again with the same session does not ask twice.
  if (configuredTime == 0 && hasProfiles && !session->ResetOptionsOffered()) {
    RunResetOptionsDialog(session);
    session->SetResetOptionsOffered(true);
  }
  uint32_t first = C("Reco");
  // Problems come before set-up: an unconfigured station that also has problems opens on the
  // problem page.
  if (UpdateProblemState()) {
    first = NextProblemPage();
  } else if (session->IsUnconfigured()) {
    problemMode = false;
    first = C("BaPW");
  }
  return CreatePage(first) != nullptr;
}

// Shows the page of an id, reusing one the sheet already holds, and returns null if there is no
// such page. In reconfigure mode the id "----" stands for the next category, and resolving it
// moves categoryIndex on.
AssistantConfigPage *WendockAssistant::CreatePage(uint32_t id) {
  if (id == kNoNextPageId && reconfigureMode) id = NextCategoryPageId();
  // Set before the page is looked up and activated, because OnConfigReadDone decides by it what a
  // finished read is for.
  currentId = id;
  AssistantPageMaker maker = FindAssistantPageMaker(id);
  AssistantConfigPage *page = maker ? maker(*this, id) : nullptr;
  if (!page) return nullptr;
  // The page's dialog initialisation already sees the session.
  page->session = session;
  if (GetPageIndex(page) < 0) AddPage(page);
  // The page is activated before HandOver so that its window exists when SetUpPage works on its
  // controls.
  SetActivePage(page);
  page->enteredByBack = false;
  // A reconfigure page shown again gets back the choice it was left with.
  if (auto choice = changeChoices.find(page->pageId()); reconfigureMode && choice != changeChoices.end()) {
    page->changeChosen = choice->second;
    changeChoices.erase(choice);
  }
  HandOver(page);
  return page;
}

void WendockAssistant::HandOver(AssistantConfigPage *page) {
  page->session = session;
  page->problemMode = problemMode;
  page->reconfigureMode = reconfigureMode;
  page->SetUpPage();
}

// The page's own nextId is passed in as the default, so a page that leaves next alone keeps the id
// it had. A refusal changes neither nextId nor the page shown.
LRESULT WendockAssistant::OnGoNext(WPARAM, LPARAM) {
  AssistantConfigPage *page = ActiveAssistantPage();
  if (!page) return 0;
  page->switchingToManual = false;
  uint32_t next = page->nextId;
  if (!page->ValidateAndChooseNext(&next)) return 0;
  // A problem page compares edits with its snapshot only while it is shown.
  if (session) session->DropEditsSnapshot();
  page->nextId = next;
  CreatePage(next);
  return 0;
}

// Removes the shown page and hands the one before it over again, undoing the step in the problem
// or category list. On the first page it does nothing.
LRESULT WendockAssistant::OnGoBack(WPARAM, LPARAM) {
  const int index = GetActiveIndex();
  auto *page = dynamic_cast<AssistantConfigPage *>(GetPage(index));
  if (index <= 0 || !page) return 0;
  const uint32_t id = page->pageId();
  // Remembered by page id, since the page is about to be freed; CreatePage gives the choice to the
  // new page of that id.
  if (reconfigureMode) changeChoices[id] = page->changeChosen;
  // The earlier page is activated first, so the page being removed is no longer the active one.
  // After RemovePage, page must not be touched.
  SetActivePage(index - 1);
  if (id == C("PrbS")) {
    problemMode = true;
    reconfigureMode = false;
  }
  if (problemMode && problemIndex > 0) --problemIndex;
  RemovePage(page);
  if (session) session->DropEditsSnapshot();
  AssistantConfigPage *shown = dynamic_cast<AssistantConfigPage *>(GetPage(GetActiveIndex()));
  if (!shown) return 0;
  // With categories {1, 8, 2} and index 1, going back to the device page (1) matches categories[0]
  // and makes the index 0. Going back to another page of category 8 matches nothing and keeps 1.
  // An index equal to the count, as on CnfC, is allowed.
  if (reconfigureMode) {
    const int category = shown->GetFlowCategory();
    const auto count = static_cast<int32_t>(categories.size());
    if (category == 0) {
      reconfigureMode = false;
    } else if (categoryIndex >= 1 && categoryIndex <= count && categories[categoryIndex - 1] == category) {
      --categoryIndex;
    }
  }
  // Set before HandOver so that SetUpPage can already see it.
  shown->enteredByBack = true;
  HandOver(shown);
  return 0;
}

// Pages of other types are ignored. The history list is what FindPageById searches.
void WendockAssistant::AddPage(CPropertyPage *page) {
  auto *assistantPage = dynamic_cast<AssistantConfigPage *>(page);
  if (!assistantPage) return;
  assistantPage->host = host;
  // Held twice, the page would be freed twice.
  if (GetPageIndex(assistantPage) < 0) CPropertySheet::AddPage(assistantPage);
  if (std::find(history.begin(), history.end(), assistantPage) == history.end()) history.push_back(assistantPage);
}

void WendockAssistant::RemovePage(CPropertyPage *page) {
  if (auto entry = std::find(history.begin(), history.end(), page); entry != history.end()) history.erase(entry);
  // Must be read before the base call: removing a page that has a window can destroy it, and page
  // then no longer points at a live object.
  const bool hadWindow = page && page->GetSafeHwnd();
  CPropertySheet::RemovePage(page);
  // A page frees itself when its window goes; one that never had a window
  // is freed here.
  if (page && !hadWindow) delete page;
}

AssistantConfigPage *WendockAssistant::FindPageById(uint32_t id) const {
  auto found = std::find_if(history.begin(), history.end(),
                            [id](const AssistantConfigPage *page) { return page->pageId() == id; });
  return found == history.end() ? nullptr : *found;
}

void WendockAssistant::RemoveAllPages() {
  while (GetPageCount() > 0) RemovePage(GetPage(0));
  history.clear();
}

// Builds the list of categories this station offers, in the order they will be shown, and returns
// the page of the first. The device category always leads.
uint32_t WendockAssistant::BeginReconfigure() {
  reconfigureMode = true;
  changeChoices.clear();
  categories.assign({kFlowCategoryDevice});
  if (session && session->HasCapability(C("MSto"))) categories.push_back(kFlowCategoryDisk);
  if (session && session->HasCapability(C("mDft"))) categories.push_back(kFlowCategoryMusic);
  if (session && SharesUSBPrinter(session)) categories.push_back(kFlowCategoryPrinter);
  // Product 102 gets the wireless category whatever its mode. Product 101 gets wireless and
  // Internet if it creates a network or is the WDS main, and neither if its bsNM is 3.
  if (session && session->ProductId() >= kFirstProductWithModePage) {
    categories.push_back(kFlowCategoryWireless);
  } else if (session) {
    const int32_t mode = RadioInt(session, -1, C("bsNM"));
    if (mode == kModeCreate || (mode == kModeWDS && RadioInt(session, -1, C("bsWM")) == kWDSMain)) {
      categories.push_back(kFlowCategoryWireless);
      categories.push_back(kFlowCategoryInternet);
    }
  }
  categoryIndex = 0;
  problemMode = false;
  completionKind = kCompletionSetUp;
  return CategoryPageId(categories[0]);
}

void WendockAssistant::AddCategory(int category) {
  if (std::find(categories.begin(), categories.end(), category) == categories.end()) categories.push_back(category);
}

// categoryIndex is not adjusted, so only removing a category that lies after the current one keeps
// the walk in step.
void WendockAssistant::RemoveCategory(int category) {
  if (auto found = std::find(categories.begin(), categories.end(), category); found != categories.end()) {
    categories.erase(found);
  }
}

uint32_t WendockAssistant::CategoryPageId(int category) const {
  switch (category) {
    case kFlowCategoryDevice: return C("BaPW");
    case kFlowCategoryWireless:
      // Without a session the answer is RCAP, as for the newer products.
      return session && session->ProductId() < kFirstProductWithModePage ? C("WSec") : C("RCAP");
    case kFlowCategoryInternet: return C("RCIn");
    case kFlowCategoryDisk: return C("Stor");
    case kFlowCategoryMusic: return C("MeDr");
    case kFlowCategoryPrinter: return C("Prnt");
    default: return kNoNextPageId;
  }
}

// Past the last category the index equals the list's size, the state from which OnGoBack steps
// back into the last category.
uint32_t WendockAssistant::NextCategoryPageId() {
  ++categoryIndex;
  if (categoryIndex < static_cast<int32_t>(categories.size())) return CategoryPageId(categories[categoryIndex]);
  return C("CnfC");
}

void WendockAssistant::SetSavedSettings(KVTypeRef settings) {
  // Without this test, setting the same object again could release its last reference before
  // retaining it.
  if (settings == savedSettings) return;
  KVRelease(savedSettings);
  savedSettings = settings ? KVRetain(settings) : nullptr;
}

void WendockAssistant::ShowMoreInfo() {
  AssistantConfigPage *page = ActiveAssistantPage();
  if (!page) return;
  const CString key = page->MoreInfoKey();
  if (key.IsEmpty()) {
    page->OnMoreInfo();
    return;
  }
  CString product, title, message;
  ProductNameForStation(session, &product, false);
  MoreInfoTexts(key, page->MoreInfoTitle(), product, &title, &message);
  AlertWithText(title, message, false, false);
}

// Ends the progress, then acts by the page that is current. The extend and WDS runs pass here
// twice: once for the main station's read, once for the device's.
LRESULT WendockAssistant::OnConfigReadDone(WPARAM, LPARAM) {
  CloseProgress();
  lastError = 0;
  // The read after a firmware upload belongs to UpdateFirmwareForSession, which goes on by itself;
  // no page's step may run for it.
  if (updatingFirmware) return 0;
  if (currentId == C("CSTA")) {
    if (session) session->ImportSettings(savedSettings, false);
  } else if (currentId == C("DWSM")) {
    ExtendSetUp();
  } else if (currentId == C("WDSM")) {
    WDSSetUp();
  } else if (currentId == C("DWSR") || currentId == C("WDSR")) {
    // The read has replaced the device's settings, so the saved edits are put back before Writ is
    // shown.
    if (session) session->ImportSettings(savedSettings, false);
    CreatePage(C("Writ"));
  }
  return 0;
}
