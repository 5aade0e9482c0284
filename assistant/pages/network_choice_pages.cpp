/*
 * Draws three pages of radio buttons and turns the ticked one into the next page and, on RJCC and
 * Wird, a network role. AddChoices builds the common header and buttons, and CheckedAmong reads
 * them back for RJCC and JEWC. Those two share networkChoiceId in the assistant, from which
 * ShowChoiceAgain ticks the earlier choice when a page is shown again. JEWC also keeps a private
 * record of what turning the wireless off changed, and its SetUpPage undoes that on the next
 * showing.
 */
#include "assistant/pages/network_choice_pages.h"

#include <vector>

#include "app/display/product_names.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/page_texts.h"
#include "assistant/pages/radio_settings.h"
#include "assistant/pages/wireless_next_page.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kHeaderSpace = 20;
constexpr int32_t kChoiceSpacing = 10;
constexpr int32_t kWiredChoiceSpacing = 20;
// bsNM, the radios' network mode, beyond radio_settings.h.
constexpr int32_t kRadioModeJoin = 1;
constexpr int32_t kRadioModeExtend = 20;
constexpr int32_t kWDSMain = 1;
// The products whose join choice extends a WDS, and the first that
// connects by Ethernet.
constexpr int32_t kWDSProduct = 3;
constexpr int32_t kLastProductWithoutEthernetChoice = 103;
// raMd of the 5 GHz modes whose additional network uses 2.4 GHz.
constexpr int16_t kModeNA = 5;
constexpr int16_t kModeN5GHz = 8;

// The header and the radio choices, none of them checked.
bool AddChoices(AssistantConfigPage &page, const std::vector<DescribedRadio> &radios, int32_t spacing) {
  page.layout.Reset();
  page.layout.AddTextBlockWithText("genericWhatDoYouWantToDoWith",
                                   PageTextWithProduct(page.session, u"genericWhatDoYouWantToDoWith"), false, false,
                                   false);
  page.layout.AddVerticalSpace(kHeaderSpace);
  // On false, RJCC and JEWC stop before they tick a button that may not exist.
  if (!AddDescribedRadios(page.layout, radios, spacing)) return false;
  // Every button is cleared here, so that a tick can come only from the caller after this returns.
  for (const DescribedRadio &radio : radios) page.CheckDlgButton(radio.id, BST_UNCHECKED);
  return true;
}

DescribedRadio Choice(BaseStationConfigWin *session, UINT id, const char16_t *key) {
  // The third field, the description, stays empty: these choices carry a title only.
  return {id, PageTextWithProduct(session, key), CString()};
}

UINT CheckedAmong(const AssistantConfigPage &page, std::initializer_list<UINT> ids) {
  // Callers leave their page's fallback choice out of the list, so 0 stands both for that button
  // ticked and for no button ticked.
  for (UINT id : ids) {
    if (page.IsDlgButtonChecked(id) == BST_CHECKED) return id;
  }
  return 0;
}

// Shown again: the station starts from creating a network, the choice made
// before checked.
void ShowChoiceAgain(AssistantConfigPage &page, WendockAssistant &assistant, UINT first, UINT last) {
  // A mode that cannot be stored leaves all the buttons clear.
  if (page.session->SetIntAtPath(AnyRadioPath(C("bsNM")).c_str(), kRadioModeCreate) != 0) return;
  const UINT remembered = static_cast<UINT>(assistant.networkChoiceId);
  // Two pages write networkChoiceId, so the id must lie in the shown page's own range: 4129 from
  // JEWC is passed over by RJCC, whose range is 4125 to 4127. GetDlgItem covers a radio that was
  // left out for the product.
  if (remembered >= first && remembered <= last && page.GetDlgItem(remembered)) {
    page.CheckDlgButton(remembered, BST_CHECKED);
  }
}

bool ReadModes(BaseStationConfigWin *session, int32_t *mode, int32_t *wdsMode) {
  // The network mode comes from any radio, the WDS mode from the 2.4 GHz one. When the first read
  // fails the second is not made, so callers give both outputs a value beforehand.
  return session->GetIntAtPath(AnyRadioPath(C("bsNM")).c_str(), mode) == 0 &&
         session->GetIntAtPath(Radio24Path(session, C("bsWM")).c_str(), wdsMode) == 0;
}

}  // namespace

// ---- RJCC ----

ReplaceJoinCreateChoicePage::ReplaceJoinCreateChoicePage() : AssistantConfigPage(C("RJCC"), IDD_ASSISTANT_PAGE) {}

bool ReplaceJoinCreateChoicePage::SetUpPage() {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session) return false;
  AssistantConfigPage::SetUpPage();
  const bool wds = session->ProductId() == kWDSProduct;
  if (!AddChoices(*this,
                  {Choice(session, IDC_CHOICE_CREATE, u"CreateAWirelessNetwork"),
                   Choice(session, IDC_CHOICE_REPLACE, u"ReplaceAddWiredChoiceReplace"),
                   Choice(session, IDC_CHOICE_JOIN, wds ? u"summitClientRadio" : u"ReplaceAddWiredChoiceJoin")},
                  kChoiceSpacing)) {
    return true;
  }
  if (!firstShow) {
    // The range runs from the lowest id, replace, to the highest, create, which is not the order
    // in which the buttons are drawn.
    ShowChoiceAgain(*this, *assistant, IDC_CHOICE_REPLACE, IDC_CHOICE_CREATE);
    return true;
  }
  // An unconfigured station's modes are not consulted; create is ticked outright.
  if (session->IsUnconfigured()) {
    CheckDlgButton(IDC_CHOICE_CREATE, BST_CHECKED);
    return true;
  }
  int32_t mode = 0;
  int32_t wdsMode = 0;
  if (!ReadModes(session, &mode, &wdsMode)) return true;
  // A WDS station counts as creating a network only as the main one: bsNM 10 with bsWM 1 ticks
  // create, bsNM 10 with bsWM 3 ticks join. A mode outside both tests ticks nothing.
  if (mode == kRadioModeCreate || mode == kRadioModeOff || (mode == kRadioModeWDS && wdsMode == kWDSMain)) {
    CheckDlgButton(IDC_CHOICE_CREATE, BST_CHECKED);
  } else if (mode == kRadioModeJoin || mode == kRadioModeExtend || mode == kRadioModeWDS) {
    CheckDlgButton(IDC_CHOICE_JOIN, BST_CHECKED);
  }
  return true;
}

bool ReplaceJoinCreateChoicePage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  WendockAssistant *assistant = GetWendockAssistant();
  int32_t mode = 0;
  int32_t wdsMode = 0;
  // The modes are read only as a test here; if either read fails, the choice and role held by the
  // assistant stay as they were.
  if (!assistant || !session || !ReadModes(session, &mode, &wdsMode)) return true;
  const UINT choice = CheckedAmong(*this, {IDC_CHOICE_REPLACE, IDC_CHOICE_JOIN});
  int32_t role = assistant->networkRole;
  if (choice == IDC_CHOICE_REPLACE) {
    *nextPageId = C("Repl");
  } else if (choice == IDC_CHOICE_JOIN) {
    // Without BSTA the page leads to ExtN with the WDS role. With BSTA the role is join, and the
    // page leads to JEWC if the station also has DWDS, otherwise to JoEx.
    const bool joins = session->HasCapability(C("BSTA"));
    *nextPageId = !joins ? C("ExtN") : session->HasCapability(C("DWDS")) ? C("JEWC") : C("JoEx");
    role = joins ? kRoleJoin : kRoleWDS;
  } else {
    // Factory defaults are applied only when the role changes to create. A user who comes back and
    // continues with create again keeps the settings entered since.
    if (role != kRoleCreate) session->ApplyFactoryDefaults();
    role = kRoleCreate;
    *nextPageId = C("WSec");
  }
  assistant->networkChoiceId = static_cast<int32_t>(choice ? choice : IDC_CHOICE_CREATE);
  assistant->networkRole = role;
  return true;
}

// ---- JEWC ----

JoinExpandWiredChoicePage::JoinExpandWiredChoicePage() : AssistantConfigPage(C("JEWC"), IDD_ASSISTANT_PAGE) {}

bool JoinExpandWiredChoicePage::SetUpPage() {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session) return false;
  AssistantConfigPage::SetUpPage();
  const int32_t product = session->ProductId();
  std::vector<DescribedRadio> radios = {
      Choice(session, IDC_CHOICE_JOIN_WIRELESSLY, u"JoinExpandWirelessDisabledChoiceJoin")};
  // Product 103 gets join and wireless off, product 104 gets all three choices, and product 3 gets
  // join alone.
  if (product > kLastProductWithoutEthernetChoice) {
    radios.push_back(Choice(session, IDC_CHOICE_ETHERNET,
                            session->HasCapability(C("sbDB")) ? u"ConfigureForWiredCreateRoamingNetwork"
                                                              : u"JoinExpandWirelessDisabledChoiceExpand"));
  }
  if (product != kWDSProduct) {
    radios.push_back(Choice(session, IDC_CHOICE_WIRELESS_OFF, u"JoinExpandWirelessDisabledChoiceDisabled"));
  }
  if (!AddChoices(*this, radios, kChoiceSpacing)) return true;
  if (!firstShow) {
    // The WAN set-up flag and the problem's state go back before the choice is offered again, as
    // the user may now pick another way to connect.
    UndoWirelessOff(*assistant);
    ShowChoiceAgain(*this, *assistant, IDC_CHOICE_JOIN_WIRELESSLY, IDC_CHOICE_WIRELESS_OFF);
  } else if (session->IsUnconfigured()) {
    CheckDlgButton(IDC_CHOICE_JOIN_WIRELESSLY, BST_CHECKED);
  }
  return true;
}

bool JoinExpandWiredChoicePage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  WendockAssistant *assistant = GetWendockAssistant();
  int32_t mode = 0;
  int32_t wdsMode = 0;
  if (!assistant || !session || !ReadModes(session, &mode, &wdsMode)) return true;
  const UINT choice = CheckedAmong(*this, {IDC_CHOICE_JOIN_WIRELESSLY, IDC_CHOICE_ETHERNET});
  if (choice == IDC_CHOICE_JOIN_WIRELESSLY) {
    *nextPageId = C("Join");
  } else if (choice == IDC_CHOICE_ETHERNET) {
    *nextPageId = C("SlNt");
  } else {
    // The mode goes first: if the wireless cannot be turned off, set-up over the WAN port is left
    // alone.
    if (session->SetIntAtPath(AnyRadioPath(C("bsNM")).c_str(), kRadioModeOff) != 0) return true;
    KVTypeRef ports = session->GetValue(C("bsPS"));
    if (KVIsArray(ports) && KVArrayGetCount(ports) == 1) {
      // Set-up over the WAN port is the one way left to reach the station;
      // the problem that reports it allowed is ignored from now on.
      BeforeWirelessOff before;
      // Read before SetProblemResolution changes it, or the undo could not tell an earlier ignore
      // from the one made here.
      before.ignored = WendockAssistant::IsProblemIgnored(session, C("waCF"));
      if (session->GetBool(C("bsWC"), before.overWAN) != 0 || session->SetBool(C("bsWC"), true) != 0) return true;
      assistant->SetProblemResolution(kProblemIgnored, C("waCF"));
      // The record is kept only once bsWC has been read and written, so an undo never puts back a
      // value that was not read.
      beforeWirelessOff_ = before;
    }
    *nextPageId = C("CnfC");
  }
  assistant->networkChoiceId = static_cast<int32_t>(choice ? choice : IDC_CHOICE_WIRELESS_OFF);
  return true;
}

void JoinExpandWiredChoicePage::UndoWirelessOff(WendockAssistant &assistant) {
  // No record means nothing to undo. The reset at the end makes a second call without a new record
  // do nothing.
  if (!beforeWirelessOff_) return;
  session->SetBool(C("bsWC"), beforeWirelessOff_->overWAN);
  // A problem that was already ignored before this page stays ignored; otherwise it is opened
  // again.
  if (!beforeWirelessOff_->ignored) assistant.SetProblemResolution(kProblemOpen, C("waCF"));
  beforeWirelessOff_.reset();
}

// ---- Wird ----

WiredPage::WiredPage() : AssistantConfigPage(C("Wird"), IDD_ASSISTANT_PAGE) {}

bool WiredPage::SetUpPage() {
  if (!session) return false;
  AssistantConfigPage::SetUpPage();
  layout.Reset();
  int16_t radioMode = 0;
  if (session->GetInt16AtPath(AnyRadioPath(C("raMd")).c_str(), &radioMode) != 0) return true;
  // The text names the band the present mode leaves free: raMd 5 or 8 gives 2.4 GHz, and other
  // values, such as 4, give 5 GHz.
  const char *band = radioMode == kModeNA || radioMode == kModeN5GHz ? "TwoPtFour_GHz" : "Five_GHz";
  CString product;
  ProductNameForStation(session, &product, true);
  const CString description =
      FormatLocalized(LocalizedText(kPageTitlesTable, "ConfigureForWiredCreateAdditionalNetworkDescription").GetString(),
                      product.GetString(), GeneralText(band).GetString());
  AddChoices(*this,
             {{IDC_CHOICE_ADDITIONAL, PageTextWithProduct(session, u"ConfigureForWiredCreateAdditionalNetwork"),
               description},
              {IDC_CHOICE_ROAMING, PageTextWithProduct(session, u"ConfigureForWiredCreateRoamingNetwork"),
               PageTextWithProduct(session, u"ConfigureForWiredCreateRoamingNetworkDescription")}},
             kWiredChoiceSpacing);
  return true;
}

bool WiredPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session) return true;
  if (IsDlgButtonChecked(IDC_CHOICE_ADDITIONAL) == BST_CHECKED) {
    assistant->networkRole = kRoleAdditional;
    *nextPageId = C("WSec");
    return true;
  }
  // The roaming button itself is not read; whatever is not the additional network takes this path.
  assistant->networkRole = kRoleExtendWired;
  NextPageForHeldPassword(session, nextPageId);
  return true;
}
