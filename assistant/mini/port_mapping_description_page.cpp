/*
 * Collects a port mapping's description and, on stations with the wTHO capability, the name and
 * type under which it is advertised. The capability is read once in the constructor and gates
 * building, validating and storing alike, so the advertising controls are used only where they
 * were made. Edits and clicks lead to UpdateButtons, which keeps Validate's answer in result.
 * OnWizardFinish relies on that flag and then writes the values to the sheet's settings.
 */
#include "app/fields/filtered_edit_text.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant.h"
#include "assistant/mini/port_mapping_pages.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "platform/res/res_dialog_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

// The advertised service's name (in UTF-8 bytes) and type (in characters).
constexpr int32_t kServiceNameBytes = 63;
constexpr int32_t kServiceTypeCharacters = 63;

}  // namespace

// A click on the check box raises no EN_CHANGE, so it needs its own entry. Naming
// MiniAssistantPage as the base keeps its edit handler working for the text fields.
BEGIN_MESSAGE_MAP(FirewallMiniAssistantDescriptionPage, MiniAssistantPage)
ON_BN_CLICKED(IDC_PORT_MAP_ADVERTISE, OnAdvertiseClicked)
END_MESSAGE_MAP()

FirewallMiniAssistantDescriptionPage::FirewallMiniAssistantDescriptionPage(BaseStationConfigWin *session)
    : MiniAssistantPage(session, IDD_MINI_PAGE),
      canAdvertise_(session && session->HasCapability(C("wTHO"))) {}

uint32_t FirewallMiniAssistantDescriptionPage::GetPageCode() const {
  return C("FWDe");
}

bool FirewallMiniAssistantDescriptionPage::BuildLayout() {
  layout.Reset();
  layout.AddTextBlock("Firewall.Description.Intro", true, false, false);
  layout.AddVerticalSpace(12);
  AddControl(IDC_PORT_MAP_DESCRIPTION, "description", kMiniEditorTextField, kMiniTextFree);
  layout.AddVerticalSpace(12);
  if (canAdvertise_) {
    CString label;
    SharedResourceWrangler::FindString("advertiseService", &label);
    layout.AddCheckbox("advertiseService", label, nullptr, IDC_PORT_MAP_ADVERTISE, false);
    // Must precede EnableServiceFields below, which reads the box to decide whether the fields are
    // enabled.
    CheckDlgButton(IDC_PORT_MAP_ADVERTISE,
                   KVBooleanGetValue(GetSettingValue("advertiseService")) ? BST_CHECKED : BST_UNCHECKED);
    layout.Indent();
    if (auto *name = dynamic_cast<FilteredEditText *>(
            AddControl(IDC_PORT_MAP_SERVICE_NAME, "serviceName", kMiniEditorTextField, kMiniTextFree))) {
      // Counted in bytes, so a name of two-byte letters such as é may have 31 of them (62 bytes).
      name->lengthLimit = kServiceNameBytes;
      name->limitInBytes = true;
    }
    if (auto *type = dynamic_cast<FilteredEditText *>(
            AddControl(IDC_PORT_MAP_SERVICE_TYPE, "serviceType", kMiniEditorTextField, kMiniTextFree))) {
      type->lengthLimit = kServiceTypeCharacters;
      type->SetFilter(kFilterASCII);
    }
    layout.Outdent();
    // Loaded even when the box is unchecked, so that checking it brings up the stored values.
    LoadTextControl(IDC_PORT_MAP_SERVICE_NAME, "serviceName");
    LoadTextControl(IDC_PORT_MAP_SERVICE_TYPE, "serviceType");
    EnableServiceFields();
  }
  LoadTextControl(IDC_PORT_MAP_DESCRIPTION, "description");
  layout.AddVerticalSpace(20);
  layout.AddTextBlock(EditsAnEntry() ? "Firewall.Description.Done.Edit" : "Firewall.Description.Done", true, false,
                      false);
  return true;
}

void FirewallMiniAssistantDescriptionPage::EnableServiceFields() {
  const bool advertise = IsDlgButtonChecked(IDC_PORT_MAP_ADVERTISE) == BST_CHECKED;
  for (UINT id : {IDC_PORT_MAP_SERVICE_NAME, IDC_PORT_MAP_SERVICE_TYPE}) {
    // Disabling leaves the text in place, so unchecking and checking the box again loses nothing.
    if (CWnd *field = GetDlgItem(id)) field->EnableWindow(advertise);
  }
}

void FirewallMiniAssistantDescriptionPage::OnAdvertiseClicked() {
  EnableServiceFields();
  UpdateButtons();
}

int FirewallMiniAssistantDescriptionPage::Validate() const {
  if (ControlText(IDC_PORT_MAP_DESCRIPTION).empty()) return 0;
  if (canAdvertise_ && IsDlgButtonChecked(IDC_PORT_MAP_ADVERTISE) == BST_CHECKED) {
    // The service name may stay empty; the type may not. With a description and an empty type the
    // page is complete while the box is unchecked and incomplete once it is checked.
    return ControlText(IDC_PORT_MAP_SERVICE_TYPE).empty() ? 0 : 1;
  }
  return 1;
}

void FirewallMiniAssistantDescriptionPage::UpdateButtons() {
  result = Validate();
  // Back is offered either way. An incomplete page shows Finish greyed out.
  SetWizardButtons(result ? PSWIZB_BACK | PSWIZB_FINISH : PSWIZB_BACK | PSWIZB_DISABLEDFINISH);
}

BOOL FirewallMiniAssistantDescriptionPage::OnWizardFinish() {
  if (!result) return FALSE;
  bool stored = true;
  if (canAdvertise_) {
    if (StoreCheckBox(IDC_PORT_MAP_ADVERTISE, "advertiseService")) {
      stored = StoreTextControl(IDC_PORT_MAP_SERVICE_NAME, "serviceName") &&
               StoreTextControl(IDC_PORT_MAP_SERVICE_TYPE, "serviceType");
    } else {
      // Blanks both values so that a mapping no longer advertised does not keep its earlier
      // service.
      stored = StoreString("serviceName", "") && StoreString("serviceType", "");
    }
  }
  // After a failure the remaining stores are skipped and the sheet stays open. Values already
  // written remain in the settings dictionary and are written again on the next Finish.
  stored = stored && StoreTextControl(IDC_PORT_MAP_DESCRIPTION, "description");
  // Finishing turns the mapping on, including an edited one that was off before.
  stored = stored && owner && owner->settings &&
           KVDictionarySetValue(owner->settings, KVSTR("entryEnabled"), kKVBooleanTrue) == 0;
  return stored ? result : FALSE;
}
