/*
 * Asks for two names and stores them under up to four settings. SetUpPage notes which of the audio
 * and disk capabilities the station has and, for a new station, fills the fields with proposals.
 * ValidateAndChooseNext uses those notes to decide where the station's name is copied, so
 * SetUpPage must have run before it. The checks come first, then the stores, and BaPW is set as
 * the next page only when every store has succeeded.
 */
#include "assistant/pages/network_name_page.h"

#include "app/alerts/alerts.h"
#include "app/display/owned_names.h"
#include "app/display/product_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/page_texts.h"
#include "assistant/pages/radio_settings.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_NON_ASCII_NETWORK_NAME = 414;
constexpr UINT IDS_KEEP_NON_ASCII_CHARACTERS = 416;
constexpr int32_t kHeaderSpace = 18;
constexpr int32_t kBetweenNamesSpace = 40;

bool PrintableASCII(const CString &text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] < 32 || text[i] > 127) return false;
  }
  return true;
}

// The owned name of the thing as a field's proposal, when there is one.
void ProposeOwnedName(CWnd *field, const CString &thing, uint32_t code) {
  // The setting code selects the byte limit for the proposal. An empty result leaves the field's
  // text alone.
  CString owned;
  MakeUserOwnedName(thing, &owned, CatalogByteLimit(code));
  if (field && !owned.IsEmpty()) field->SetWindowText(owned);
}

}  // namespace

AssistantNetworkNamePage::AssistantNetworkNamePage() : AssistantConfigPage(C("NNam"), IDD_ASSISTANT_PAGE) {}

bool AssistantNetworkNamePage::SetUpPage() {
  if (!session) return false;
  // Proposals are for the first showing only, so that names typed since are not replaced when the
  // page is shown again.
  const bool isNew = firstShow && session->IsUnconfigured();
  AssistantConfigPage::SetUpPage();
  layout.Reset();
  hasAudio = session->HasCapability(C("mDft"));
  hasInternalDisk = session->HasCapability(C("IntD"));
  const char16_t *header =
      hasInternalDisk ? u"genericInternalDiskProductTextBlock" : u"genericNetworkNameHeader";
  layout.AddTextBlockWithText("NetworkNameHeader", PageTextWithProduct(session, header), false, false, false);
  layout.AddVerticalSpace(kHeaderSpace);
  CWnd *network = layout.AddPropertyControlByName(AnyRadioPath(C("raNm")), true, true, 0, false);
  // The proposal goes in after the control is made, and so replaces the text the control shows.
  if (isNew) ProposeOwnedName(network, LocalizedText(kPageTitlesTable, "genericWirelessNetwork"), C("raNm"));
  layout.AddTextBlockWithText("genericNetworkNameDescription",
                              LocalizedText(kPageTitlesTable, "genericNetworkNameDescription"), false, false,
                              false);
  layout.AddVerticalSpace(kBetweenNamesSpace);
  // The two spaces add up: 40 and 18 put 58 between the network name's description and the
  // station's name.
  layout.AddVerticalSpace(kHeaderSpace);
  CWnd *name = layout.AddPropertyControlByCode(C("syNm"), !isNew, true, 0, false);
  if (isNew) {
    CString product;
    ProductNameForStation(session, &product, true);
    ProposeOwnedName(name, product, C("syNm"));
  }
  layout.AddTextBlockWithText("BaseNameDescription", PageTextWithProduct(session, u"BaseNameDescription"),
                              false, false, false);
  return true;
}

bool AssistantNetworkNamePage::NetworkNameAccepted(CString *name) {
  CWnd *field = layout.FindControlForCode(C("raNm"));
  // The text is handed back even when it is then refused. A missing field leaves the caller's
  // string as it was; an empty one takes the first alert.
  if (field) field->GetWindowText(*name);
  if (name->IsEmpty()) {
    AlertWithText(CString(), LocalizedText(kPageTitlesTable, "missingNetworkName"), false, false);
  } else if (!PrintableASCII(*name)) {
    CString warning, question;
    warning.LoadString(IDS_NON_ASCII_NETWORK_NAME);
    question.LoadString(IDS_KEEP_NON_ASCII_CHARACTERS);
    // Only OK keeps the characters; any other answer falls through to the focus and the refusal
    // below.
    if (AlertWithText(CString(), warning + u"\n\n" + question, true, false) == IDOK) return true;
  } else {
    return true;
  }
  if (field) field->SetFocus();
  return false;
}

bool AssistantNetworkNamePage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  if (!session) return true;
  CString network;
  if (!NetworkNameAccepted(&network)) return false;
  // Both names are checked before either is stored, so that a refusal
  // leaves the session as it was.
  CString name;
  CWnd *field = layout.FindControlForCode(C("syNm"));
  if (field) field->GetWindowText(name);
  if (name.IsEmpty() && !switchingToManual) {
    AlertMissingStationName(session);
    if (field) field->SetFocus();
    return false;
  }
  // An empty name gets this far only on the way to Manual Setup: the network name is stored, the
  // station's name is not. A failed store here or below returns with the next page as the base
  // class left it, and the stores made before it stay in place.
  if (layout.StoreProperty(C("raNm")) != 0 || name.IsEmpty()) return true;
  const std::string text = name.ToUtf8();
  if (session->SetString(C("syNm"), text.c_str()) != 0) return true;
  if (hasAudio && session->SetString(C("auNN"), text.c_str()) != 0) return true;
  if (hasInternalDisk && session->SetString(C("IDNm"), text.c_str()) != 0) return true;
  *nextPageId = C("BaPW");
  return true;
}
