/*
 * Offers one or two radios depending on what the station can do, and turns the choice into a
 * network role, a radio mode and the next page. SetUpPage stores the capabilities in hasBSTA and
 * hasWDS, which MoreInfoKey and ValidateAndChooseNext rely on, so it has to run first. Where a
 * station has both, joining takes precedence over WDS in the wording and in the result. The modes
 * are read again on Continue, before anything is written.
 */
#include "assistant/pages/create_or_join_page.h"

#include <string>
#include <vector>

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/page_texts.h"
#include "assistant/pages/radio_settings.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/handle/base_station_handle.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

// bsNM: the station joins a network; bsWM of a WDS main and remote station.
constexpr int32_t kRadioModeJoin = 1;
constexpr int32_t kWDSMain = 1;
constexpr int32_t kWDSRemote = 3;

// bsWM goes through the 2.4 GHz radio's path, whereas bsNM is addressed by AnyRadioPath; the two
// must not be swapped.
std::string WDSModePath(BaseStationConfigWin *session) { return Radio24Path(session, C("bsWM")); }

}  // namespace

AssistantCreateOrJoinNetworkPage::AssistantCreateOrJoinNetworkPage()
    : AssistantConfigPage(C("CrJo"), IDD_ASSISTANT_PAGE) {}

// When bsNM cannot be read, bsWM is not tried and wdsMode keeps its value, so callers start both
// at 0.
bool AssistantCreateOrJoinNetworkPage::ReadModes(int32_t *mode, int32_t *wdsMode) {
  return session->GetIntAtPath(AnyRadioPath(C("bsNM")).c_str(), mode) == 0 &&
         session->GetIntAtPath(WDSModePath(session).c_str(), wdsMode) == 0;
}

bool AssistantCreateOrJoinNetworkPage::SetUpPage() {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session) return false;
  AssistantConfigPage::SetUpPage();
  hasBSTA = session->HasCapability(C("BSTA"));
  hasWDS = session->HasCapability(C("WDS-"));
  layout.Reset();
  int32_t mode = 0;
  int32_t wdsMode = 0;
  if (!ReadModes(&mode, &wdsMode)) return true;
  CString header = PageTextWithProduct(session, u"genericModeHeader");
  if (session->HasCapability(C("mDft"))) header += u" " + LocalizedText(kPageTitlesTable, "breezeModeHeader");
  layout.AddTextBlockWithText("genericModeHeader", header, false, false, false);
  AddSpaceBeforeChoices(layout);
  std::vector<DescribedRadio> radios = {{IDC_CREATE_NETWORK,
                                         LocalizedText(kPageTitlesTable, "ClientAP_APRadioTitle"),
                                         LocalizedText(kPageTitlesTable, "ClientAP_APRadioDesc")}};
  // A station that can neither join nor extend a network only creates one:
  // a second radio worded as the first would offer the same choice twice.
  if (hasBSTA) {
    radios.push_back({IDC_USE_CURRENT_NETWORK, LocalizedText(kPageTitlesTable, "breezeClientRadio"),
                      PageTextWithProduct(session, u"ProblemSummaryUpdateWithTheseSettings")});
  } else if (hasWDS) {
    radios.push_back({IDC_USE_CURRENT_NETWORK, LocalizedText(kPageTitlesTable, "summitClientRadio"),
                      PageTextWithProduct(session, u"ClientWDS_WDSRadioDesc")});
  }
  if (!AddDescribedRadios(layout, radios, kDescribedRadioSpacing)) return true;
  // On the first showing a WDS station with bsWM 1, a main station, gets create ticked, while one
  // with bsWM 3, a remote, gets the second radio. Later showings follow the stored role, so the
  // user's choice survives going back. A lone radio is ticked whatever the mode is.
  const bool create = radios.size() == 1 ||
                      (firstShow ? mode == kRadioModeCreate || (mode == kRadioModeWDS && wdsMode == kWDSMain)
                                 : assistant->networkRole == kRoleCreate);
  // CheckRadioButton clears the whole id range before ticking one, so the two ids have to stay
  // adjacent and in this order.
  CheckRadioButton(IDC_CREATE_NETWORK, IDC_USE_CURRENT_NETWORK,
                   create ? IDC_CREATE_NETWORK : IDC_USE_CURRENT_NETWORK);
  return true;
}

CString AssistantCreateOrJoinNetworkPage::MoreInfoKey() const {
  return hasBSTA ? CString() : CString(u"CreateExtendMoreInfo");
}

bool AssistantCreateOrJoinNetworkPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session) return true;
  int32_t mode = 0;
  int32_t wdsMode = 0;
  if (!ReadModes(&mode, &wdsMode)) return true;
  const bool create = IsDlgButtonChecked(IDC_CREATE_NETWORK) == BST_CHECKED;
  // Stored before any write that can fail, so that once firstShow is cleared a later showing ticks
  // the radio chosen here.
  assistant->networkRole = create ? kRoleCreate : kRoleJoin;
  if (hasBSTA) {
    // Joining writes nothing to the session here; the join-or-extend page takes over.
    if (!create) {
      *nextPageId = C("JoEx");
      return true;
    }
    // Only a former client is reset: bsNM 1, or WDS with bsWM 3. A WDS main station, bsWM 1, keeps
    // its settings.
    const bool wasClient = mode == kRadioModeJoin || (mode == kRadioModeWDS && wdsMode == kWDSRemote);
    if (wasClient && session->ApplyFactoryDefaults() != 0) return true;
    *nextPageId = C("NNam");
    return true;
  }
  if (hasWDS) {
    if (session->SetIntAtPath(AnyRadioPath(C("bsNM")).c_str(), create ? kRadioModeCreate : kRadioModeWDS) !=
        0) {
      return true;
    }
    if (!create && session->SetIntAtPath(WDSModePath(session).c_str(), kWDSRemote) != 0) return true;
    // wdsMode still holds the value read before the writes above, so this tests what the station
    // was, not what has just been stored.
    if (create && wdsMode == kWDSRemote && session->ApplyFactoryDefaults() != 0) return true;
  }
  *nextPageId = create ? C("NNam") : C("ExtN");
  return true;
}
