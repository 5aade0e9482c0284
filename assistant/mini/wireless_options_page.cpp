/*
 * Lays out the options that apply to the station's radios and stores them through the session.
 * Most edits wait in the controls until StoreOptions, but a new country is stored at once,
 * followed by the other controls and a rebuild of the layout. Because the session then already
 * holds values the user has not confirmed, KeepEdits takes a snapshot before the first such write
 * and OnDestroy puts it back unless the page was finished. The order snapshot, store, rebuild must
 * be kept.
 */
#include "assistant/mini/wireless_options_page.h"

#include "app/display/text_forms.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "platform/res/res_table_ids.h"
#include "station/handle/base_station_handle.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"

using four_char_codes::C;

namespace {

// The longest network name, in bytes.
constexpr size_t kNetworkNameBytes = 32;
// An explanation sits this far under its check box and leaves this much
// room under itself.
constexpr int32_t kExplanationDrop = 4;
constexpr int32_t kExplanationGap = 8;
constexpr int32_t kRowGap = 8;
// The group key timeout applies to these network modes with a security
// mode in this range.
constexpr int32_t kCreateNetworkMode = 0;
constexpr int32_t kExtendedCreateMode = 10;
constexpr int32_t kFirstGroupKeySecurity = 4;
constexpr int32_t kLastGroupKeySecurity = 12;

}  // namespace

BEGIN_MESSAGE_MAP(WirelessOptionsMiniAssistantPage, MiniAssistantOptionsPage)
ON_WM_DESTROY()
END_MESSAGE_MAP()

WirelessOptionsMiniAssistantPage::WirelessOptionsMiniAssistantPage(BaseStationConfigWin *session)
    : MiniAssistantOptionsPage(session) {}

uint32_t WirelessOptionsMiniAssistantPage::GetPageCode() const {
  return C("WOpt");
}

std::string WirelessOptionsMiniAssistantPage::FiveGHzNamePath() const {
  return MakeRadioKeyPath(BaseStationHandle_Get5GHzRadioIndex(session->GetHandle()), C("raNm"));
}

std::string WirelessOptionsMiniAssistantPage::TwoGHzNamePath() const {
  return MakeRadioKeyPath(BaseStationHandle_Get2GHzRadioIndex(session->GetHandle()), C("raNm"));
}

bool WirelessOptionsMiniAssistantPage::ReadModes() {
  // Both reads must succeed. When the first fails the second is not made, so securityMode keeps
  // its earlier value and ShowsGroupKeyTimeout must not be asked.
  return session->GetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("bsNM")).c_str(), &networkMode) == 0 &&
         session->GetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("bsSM")).c_str(), &securityMode) == 0;
}

bool WirelessOptionsMiniAssistantPage::ShowsGroupKeyTimeout() const {
  // Mode 0 with security 4 or 12 qualifies; mode 0 with security 3 or 13 does not, nor does any
  // other mode than 0 and 10.
  return (networkMode == kCreateNetworkMode || networkMode == kExtendedCreateMode) &&
         securityMode >= kFirstGroupKeySecurity && securityMode <= kLastGroupKeySecurity;
}

bool WirelessOptionsMiniAssistantPage::HasContent() {
  if (!session) return false;
  if (session->HasSetting(C("syRe")) || session->HasSetting(C("bsMu")) || session->HasSetting(C("raPo")))
    return true;
  if (!ReadModes()) return false;
  // Reached only when none of the settings above is present. If the timeout applies, that alone is
  // enough content; otherwise one of the check box settings must be there.
  if (!ShowsGroupKeyTimeout())
    return session->HasSetting(C("raWC")) || session->HasSetting(C("raCl")) || session->HasSetting(C("raRo"));
  return true;
}

bool WirelessOptionsMiniAssistantPage::BuildLayout() {
  if (!session || !owner) return false;
  // During a country change the layout is cut back after the country control instead of emptied,
  // so the combo box whose notification is still being handled survives the rebuild.
  if (countryChanging) {
    layout.TruncateAfterProperty(C("syRe"), false);
  } else {
    layout.Reset();
  }
  bool separate = false;
  if (session->GetBool(C("bs5N"), separate) != 0) return false;
  if (session->HasCapability(C("sbDB"))) {
    layout.AddPropertyTextField(FiveGHzNamePath(), true, 0, true, CString("bs5N"));
    CheckDlgButton(IDC_SEPARATE_5GHZ_NAME, separate ? BST_CHECKED : BST_UNCHECKED);
    // Passing false shows the stored name as it is; a name is proposed only in answer to a click
    // on the box.
    UpdateFiveGHzName(false);
  }
  if (!countryChanging) layout.AddPropertyIfPresentByCode(C("syRe"), true, true, 0, false);
  // The radios' settings are those of every radio: a bare code would name a
  // value of the station itself, which a station with radios does not keep.
  layout.AddPropertyIfPresent(MakeRadioKeyPath(kEveryRadio, C("bsMu")), true, true, 0, false);
  layout.AddPropertyIfPresent(MakeRadioKeyPath(kEveryRadio, C("raPo")), true, true, 0, false);
  // Read anew on each build, since ShowsGroupKeyTimeout judges the fields and not the session.
  if (!ReadModes()) return false;
  if (ShowsGroupKeyTimeout()) {
    layout.AddPropertyIfPresent(MakeRadioKeyPath(kEveryRadio, C("raKT")), true, false, 0, false);
  }
  EnterWideColumn();
  if (session->HasCapability(C("WdCh"))) {
    KVOwned radios(KVArrayCreateStandard());
    if (radios.get() && BaseStationHandle_List5GHzRadioIndexes(session->GetHandle(), radios.get()) == 0) {
      for (int32_t i = 0; i < KVArrayGetCount(radios.get()); ++i) {
        int32_t radio = 0;
        // An index that does not read as a number is skipped and the other radios still get their
        // check boxes.
        if (!KVNumberGetValue(KVArrayGetValueAtIndex(radios.get(), i), kKVNumberSInt32Type, &radio)) continue;
        AddExplainedCheckBox(MakeRadioKeyPath(radio, C("raWC")), "raWC.subtext");
      }
    }
  }
  AddExplainedCheckBox(MakeRadioKeyPath(kEveryRadio, C("raCl")), "ConfirmClosed");
  AddExplainedCheckBox(MakeRadioKeyPath(kEveryRadio, C("raRo")), "ConfirmRobustness");
  LeaveWideColumn();
  EndLayout();
  return true;
}

void WirelessOptionsMiniAssistantPage::AddExplainedCheckBox(const std::string &keyPath, const char *textKey) {
  // Without the property there is no explanation and no gap either, so absent options take no
  // room.
  if (!layout.AddPropertyIfPresent(keyPath, true, false, 0, false)) return;
  // The block's name includes the key path because the same text can appear once for each 5 GHz
  // radio.
  layout.AddTextBlockAt(keyPath + "." + textKey, CString(textKey), layout.ColumnX(), kRowGap - kExplanationDrop,
                        true, false, false);
  layout.AddVerticalSpace(kExplanationGap);
}

void WirelessOptionsMiniAssistantPage::UpdateFiveGHzName(bool proposing) {
  CWnd *field = layout.FindControl(FiveGHzNamePath());
  if (!field) return;
  const bool separate = IsDlgButtonChecked(IDC_SEPARATE_5GHZ_NAME) == BST_CHECKED;
  field->EnableWindow(separate);
  std::string name5;
  std::string name24;
  if (session->GetStringAtPath(FiveGHzNamePath().c_str(), &name5) != 0 ||
      session->GetStringAtPath(TwoGHzNamePath().c_str(), &name24) != 0)
    return;
  std::string shown = name5;
  if (!separate) {
    shown = name24;
  } else if (proposing && name5 == name24) {
    const std::string suffix = LocalizedText(kLabelsTable, "bs5N.extension").ToUtf8();
    shown = name24;
    // Tested first because the subtraction below is unsigned and would wrap for a suffix longer
    // than the limit.
    if (suffix.size() >= kNetworkNameBytes) {
      shown.clear();
    } else if (shown.size() + suffix.size() > kNetworkNameBytes) {
      // The name is shortened, not the suffix: with a suffix of 8 bytes, a name of 30 bytes is cut
      // to at most 24, so the sum stays within 32.
      TruncateUTF8(&shown, kNetworkNameBytes - suffix.size());
    }
    shown += suffix;
  }
  field->SetWindowText(CString(shown.c_str()));
}

BOOL WirelessOptionsMiniAssistantPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT notification = HIWORD(wParam);
  if (notification == BN_CLICKED && LOWORD(wParam) == IDC_SEPARATE_5GHZ_NAME) {
    UpdateFiveGHzName(true);
  } else if (notification == CBN_SELCHANGE && IsFromControl(C("syRe"), lParam)) {
    OnCountryChanged();
  }
  return MiniAssistantOptionsPage::OnCommand(wParam, lParam);
}

void WirelessOptionsMiniAssistantPage::OnCountryChanged() {
  uint32_t region = 0;
  if (!layout.GetChangedControlValue(C("syRe"), &region)) return;
  // Taken only once and before the store, so the snapshot holds neither the new country nor
  // anything a later change writes.
  if (!countryChanged_) KeepEdits();
  countryChanged_ = true;
  if (layout.StoreProperty(C("syRe")) != 0) return;
  countryChanging = true;
  // Stores the remaining controls before BuildLayout removes them, as what the user had entered
  // there would otherwise be lost.
  StoreOptions();
  BuildLayout();
  countryChanging = false;
}

int32_t WirelessOptionsMiniAssistantPage::StoreOptions() {
  // Disabled controls are not stored, so the field is enabled for the length of the store. With
  // the box unticked it shows the 2.4 GHz name, which thereby becomes the 5 GHz name too.
  // Afterwards the state follows the box again.
  if (CWnd *field = layout.FindControl(FiveGHzNamePath())) field->EnableWindow(TRUE);
  const int32_t err = layout.StoreAllProperties();
  if (CWnd *field = layout.FindControl(FiveGHzNamePath()))
    field->EnableWindow(IsDlgButtonChecked(IDC_SEPARATE_5GHZ_NAME) == BST_CHECKED);
  return err;
}

BOOL WirelessOptionsMiniAssistantPage::OnWizardFinish() {
  finished_ = true;
  return MiniAssistantOptionsPage::OnWizardFinish();
}

void WirelessOptionsMiniAssistantPage::OnDestroy() {
  // Without a country change this page has written nothing ahead of Finish, so there is nothing to
  // give back.
  if (countryChanged_ && !finished_) GiveBackEdits();
  countryChanged_ = false;
  MiniAssistantOptionsPage::OnDestroy();
}

void WirelessOptionsMiniAssistantPage::KeepEdits() {
  editsBeforeCountry_.clear();
  for (uint32_t code : session->GetHandle()->model->ListChangedCodes()) {
    // Deep copies, so that later writes to the session cannot alter the snapshot.
    editsBeforeCountry_[code].reset(KVCreateDeepCopy(nullptr, session->GetValue(code, kModeChanged)));
  }
}

void WirelessOptionsMiniAssistantPage::GiveBackEdits() {
  // First clears the codes edited since the snapshot, then writes the kept values. If only raNm
  // was edited before and the country change added syRe, syRe is set to null and raNm gets its old
  // value again.
  for (uint32_t code : session->GetHandle()->model->ListChangedCodes()) {
    if (!editsBeforeCountry_.count(code)) session->SetValue(code, nullptr);
  }
  for (const auto &[code, value] : editsBeforeCountry_) session->SetValue(code, value.get());
  editsBeforeCountry_.clear();
}
