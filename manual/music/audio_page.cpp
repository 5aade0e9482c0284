/*
 * Sets up the Music section with a single sub-page and keeps that page's controls in step with the
 * streaming box and the network mode. PopulateControls creates the controls and then calls
 * UpdateAudioControls, which also runs when the user clicks the streaming box. The Ethernet box is
 * driven by a rule, so the user's own choice is kept apart in rememberedEthernetAudio.
 * StoreSettings writes the controls back in a fixed order.
 */
#include "manual/music/audio_page.h"

#include <string>

#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/sheet/manual_config_sheet.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

// Network modes in which the station takes its network from another one.
constexpr int32_t kJoinNetworkMode = 1;
constexpr int32_t kExtendNetworkMode = 20;

constexpr char kSpeakerNameHint[] = "breezeBaseNameDescriptionAddition";

bool IsChecked(CWnd *box) { return box && static_cast<CButton *>(box)->GetCheck() == BST_CHECKED; }

}  // namespace

// ---- AudioPage ----

bool AudioPage::CreateSubPages() {
  if (!ConfigPage::CreateSubPages()) return false;
  rebuilding = 1;
  // The sub-page gets its session before it joins the sheet, since it can't fill itself without
  // one.
  audioSubPage.SetSession(session);
  AddSubPage(&audioSubPage, GeneralText("Music"));
  bool shown = ShowSubPages(true);
  rebuilding = 0;
  return shown;
}

ConfigPage *AudioPage::GetSubPage(int32_t) {
  return subPageSheet && subPageSheet->GetPageIndex(&audioSubPage) >= 0 ? &audioSubPage : nullptr;
}

// ---- AudioSubPage ----

BOOL AudioSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  AttachSubPageLayout();
  return TRUE;
}

void AudioSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  // Cleared first, so that a return for want of a window or session leaves the page marked as not
  // filled.
  populated = 0;
  if (!GetSafeHwnd() || !session) return;
  layoutManager.Reset();
  layoutManager.AddTextBlock("JukevaultDescription", true, false, false);
  layoutManager.AddPropertyControlByCode(C("auRR"), true, false, 0, false);
  layoutManager.Indent();
  layoutManager.AddPropertyIfPresentByCode(C("aWan"), true, false, 0, false);
  if (session->HasSetting(C("aWan"))) {
    // Taken before UpdateAudioControls runs, which may set the box by its rule and so hide the
    // state it was filled with.
    rememberedEthernetAudio = IsChecked(layoutManager.FindControlForCode(C("aWan")));
  }
  layoutManager.AddVerticalSpace(12);
  layoutManager.AddTextBlock(kSpeakerNameHint, true, false, false);
  layoutManager.AddPropertyControlByCode(C("auNN"), true, false, 0, false);
  layoutManager.AddPasswordPropertyPair(PropertyCodeToString(C("auNP")), true);
  UpdateAudioControls();
  // Over the station's own streaming and network mode, the box as the rule
  // shows it is what it was filled with; over a mode or streaming the user
  // changed, what the rule shows is the user's and is stored.
  if (RuleFollowsTheStation()) layoutManager.RememberShown(C("aWan"));
  populated = 1;
}

// Compares the value the station holds with the session's for the mode and for streaming. If the
// station holds mode 0 and the session 1, the answer is false; a failed read gives false too.
bool AudioSubPage::RuleFollowsTheStation() {
  std::string modePath;
  MakeRadioKeyPath(&modePath, kEveryRadio, C("bsNM"));
  for (const std::string &path : {modePath, PropertyCodeToString(C("auRR"))}) {
    int32_t held = 0, shown = 0;
    if (session->GetIntAtPath(path.c_str(), &held, kModeDevice) != 0 ||
        session->GetIntAtPath(path.c_str(), &shown) != 0 || held != shown) {
      return false;
    }
  }
  return true;
}

// Needs the network mode for the Ethernet box; when it can't be read, the controls stay as they
// are.
void AudioSubPage::UpdateAudioControls() {
  std::string modePath;
  MakeRadioKeyPath(&modePath, kEveryRadio, C("bsNM"));
  int32_t mode = 0;
  if (!session || session->GetIntAtPath(modePath.c_str(), &mode) != 0) return;
  bool enabled = IsChecked(layoutManager.FindControlForCode(C("auRR")));

  layoutManager.EnableProperty(C("auNN"), enabled);
  layoutManager.EnableControl(kSpeakerNameHint, enabled);
  std::string name;
  if (enabled) session->GetString(C("auNN"), name);
  if (CWnd *field = layoutManager.FindControlForCode(C("auNN"))) field->SetWindowText(CString(name.c_str()));

  layoutManager.EnableProperty(C("auNP"), enabled);
  std::string password;
  if (enabled) session->GetString(C("auNP"), password);
  CString passwordText(password.c_str());
  if (CWnd *field = layoutManager.FindControlForCode(C("auNP"))) field->SetWindowText(passwordText);
  // Both password fields get the same text, so turning streaming on or off can't leave a
  // mismatched pair for Validate to refuse.
  if (CWnd *verify = layoutManager.FindVerifyField(C("auNP"))) verify->SetWindowText(passwordText);

  auto *ethernet = static_cast<CButton *>(layoutManager.FindControlForCode(C("aWan")));
  if (!session->HasSetting(C("aWan")) || !ethernet) return;
  bool joined = mode == kJoinNetworkMode || mode == kExtendNetworkMode;
  ethernet->EnableWindow(!joined && enabled);
  // In modes 1 and 20 the box is locked and follows streaming. Otherwise it shows the remembered
  // choice while streaming is on: with mode 0, streaming on and a remembered 0, it is enabled and
  // unchecked.
  ethernet->SetCheck((joined ? enabled : enabled && rememberedEthernetAudio) ? BST_CHECKED : BST_UNCHECKED);
}

BOOL AudioSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  CWnd *streaming = layoutManager.FindControlForCode(C("auRR"));
  CWnd *ethernet = layoutManager.FindControlForCode(C("aWan"));
  HWND from = reinterpret_cast<HWND>(lParam);
  if (streaming && from == streaming->GetSafeHwnd()) {
    UpdateAudioControls();
  } else if (ethernet && from == ethernet->GetSafeHwnd()) {
    // Only the box's own notification changes the remembered state. SetCheck sends no click, so a
    // state set by the rule doesn't overwrite the user's choice.
    rememberedEthernetAudio = IsChecked(ethernet);
  }
  return ConfigPage::OnCommand(wParam, lParam);
}

bool AudioSubPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  if (layoutManager.CheckPasswordPair(C("auNP"), nullptr, false)) return true;
  if (ManualConfigSheet *sheet = FindManualConfigSheet()) sheet->FocusSetting(C("auNP"));
  return false;
}

bool AudioSubPage::StoreSettings() {
  for (uint32_t code : {C("auRR"), C("aWan"), C("auNN"), C("auNP")}) {
    // With streaming off the name and password fields are emptied, not
    // cleared in the session.
    CWnd *control = layoutManager.FindControlForCode(code);
    // The Ethernet box is not skipped when disabled, because in modes 1 and 20 its locked state is
    // still the value to store.
    if (control && !control->IsWindowEnabled() && (code == C("auNN") || code == C("auNP"))) continue;
    // Stops at the first failure; the settings before it in the list have already been stored by
    // then.
    if (layoutManager.StoreProperty(code) != 0) return false;
  }
  return true;
}
