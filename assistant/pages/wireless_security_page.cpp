/*
 * Builds the wireless name, security and password controls of one page and writes the user's
 * choices into the session. SetUpPage reads the security mode, lays out either radio buttons or
 * the reconfigure pop-up, then shows the password fields that suit the mode. A radio click or
 * pop-up selection writes the mode to the session at once, whereas the name and password wait in
 * their controls until ValidateAndChooseNext checks and stores them. The capability flags and
 * tsnInUse are filled in by SetUpPage and steer the radios and the modes they stand for, so it has
 * to run before the handlers.
 */
#include "assistant/pages/wireless_security_page.h"

#include <string>
#include <vector>

#include "app/alerts/alerts.h"
#include "app/display/owned_names.h"
#include "app/display/property_texts.h"
#include "app/display/text_forms.h"
#include "app/host/page_host.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/kept_edits.h"
#include "assistant/pages/network_choice_pages.h"
#include "assistant/pages/page_texts.h"
#include "assistant/pages/radio_settings.h"
#include "assistant/pages/wireless_next_page.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/wireless_keys.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_NON_ASCII_NETWORK_NAME = 414;
constexpr UINT IDS_NON_ASCII_PASSWORD = 415;
constexpr UINT IDS_KEEP_NON_ASCII_CHARACTERS = 416;

// bsSM, the radios' security mode.
constexpr int32_t kNone = 1;
// The numeric order of the modes matters: IsPersonal takes 4 to 7 as one range, AddHeader treats
// everything below 4 as insecure, and SetUpPage loops from 9 to 12.
constexpr int32_t kWEP40 = 2;
constexpr int32_t kWEP128 = 3;
constexpr int32_t kWPA = 4;
constexpr int32_t kWPA2 = 7;
constexpr int32_t kTSN = 8;
constexpr int32_t kWPAEnterprise = 9;
constexpr int32_t kWPAWPA2Enterprise = 10;
constexpr int32_t kWPA2Enterprise = 12;

constexpr int32_t kSectionSpace = 12;
// Room for the password pair beneath the first of two radio choices.
constexpr int32_t kPasswordRoom = 100;
constexpr int32_t kTSNPasswordCharacters = 13;
constexpr int32_t kWPAPasswordCharacters = 64;

bool IsWEP(int32_t mode) { return mode == kWEP40 || mode == kWEP128; }
// The range takes in 5 and 6, which have no constant here but do have descriptions in
// ModeDescriptionKey.
bool IsPersonal(int32_t mode) { return mode >= kWPA && mode <= kWPA2; }

// An empty text passes, since the loop finds nothing to refuse; ValidateAndChooseNext tests for a
// missing name before it calls this.
bool PrintableASCII(const CString &text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] < 0x20 || text[i] > 0x7F) return false;
  }
  return true;
}

CString ModeText(int32_t mode) {
  CString text;
  LocalizedPropertyValueText(C("bsSM"), mode, &text);
  return text;
}

CString Text(const char *key) { return LocalizedText(kPageTitlesTable, key); }

// Asks the resource string's question with "Continue using these non-ASCII
// characters?"; true when the user goes on.
bool KeepNonASCII(UINT warningId, bool yesNo) {
  CString warning, question;
  warning.LoadString(warningId);
  question.LoadString(IDS_KEEP_NON_ASCII_CHARACTERS);
  const CString message = warning + u"\n\n" + question;
  const int32_t answer = yesNo ? AlertWithButtons(CString(), message, GeneralText("No"), GeneralText("Yes"), true, false)
                               : AlertWithText(CString(), message, true, false);
  // Both alert forms are read alike: IDOK means go on, and any other answer counts as a refusal.
  return answer == IDOK;
}

// The description of a reconfigure mode's controls (table 537); null for
// none.
const char *ModeDescriptionKey(int32_t mode) {
  switch (mode) {
    case 5:
    case 10: return "bsAE.wpaOneTwoDescription";
    case 6:
    case 11: return "bsAE.wpaOneDescription";
    case 7:
    case 12: return "bsAE.wpaTwoDescription";
    case 8: return "bsAE.tsnDescription";
    default: return nullptr;
  }
}

// The text's ASCII characters, at most limit of them.
CString ASCIIWithin(const CString &text, int32_t limit) {
  // The limit counts characters kept, not positions read: "aébcd" with a limit of 3 skips the é
  // and gives "abc".
  CString kept;
  for (int i = 0; i < text.GetLength() && kept.GetLength() < limit; ++i) {
    if (text[i] <= 0x7F) kept += text[i];
  }
  return kept;
}

void RemoveChoice(CComboBox *popup, int32_t value) {
  if (!popup) return;
  // Runs from the end because DeleteString moves the later entries down, which would make a
  // forward loop step over one.
  for (int i = popup->GetCount() - 1; i >= 0; --i) {
    if (static_cast<int32_t>(popup->GetItemData(i)) == value) popup->DeleteString(i);
  }
}

}  // namespace

// The range macro needs the radio ids to stay consecutive, 4098 to 4101, with None first and
// Enterprise last; an id moved outside that span would no longer reach OnRadioCommand.
BEGIN_MESSAGE_MAP(AssistantWirelessSecurityPage, AssistantConfigPage)
  ON_COMMAND_RANGE(IDC_SECURITY_NONE, IDC_SECURITY_ENTERPRISE, OnRadioCommand)
END_MESSAGE_MAP()

AssistantWirelessSecurityPage::AssistantWirelessSecurityPage() : AssistantConfigPage(C("WSec"), IDD_ASSISTANT_PAGE) {}

BOOL AssistantWirelessSecurityPage::OnSetActive() {
  if (PageHost *window = host) {
    window->SetGoBackButton(nullptr, true, true);
    window->SetContinueButton(nullptr, true, true);
  }
  return AssistantConfigPage::OnSetActive();
}

BOOL AssistantWirelessSecurityPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Control notifications carry the sender's window handle in lParam, so the layout's controls are
  // recognised by handle and no fixed ids are needed for them.
  auto from = [lParam](CWnd *control) { return control && control->GetSafeHwnd() == reinterpret_cast<HWND>(lParam); };
  if (HIWORD(wParam) == CBN_SELCHANGE && from(layout.FindControlForCode(C("bsSM")))) {
    OnSecurityPopupChanged();
    return TRUE;
  }
  // Edits are only filtered here; unlike the pop-up change above, the message still goes on to the
  // base class.
  if (HIWORD(wParam) == EN_CHANGE) {
    for (CWnd *field : {layout.FindControlForCode(C("bsSK")), layout.FindVerifyField(C("bsSK"))}) {
      if (from(field)) KeepPasswordFieldASCII(field);
    }
  }
  return AssistantConfigPage::OnCommand(wParam, lParam);
}

bool AssistantWirelessSecurityPage::SetUpPage() {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session) return false;
  // The base ValidateAndChooseNext clears firstShow, so once Next has been pressed, returning to
  // the page no longer proposes a name or mode over what the user chose.
  const bool isNew = firstShow && session->IsUnconfigured();
  const int32_t role = assistant->networkRole;
  AssistantConfigPage::SetUpPage();
  aesCapable = session->HasCapability(C("AES-"));
  wpaCapable = session->HasCapability(C("WPA-"));
  tsnCapable = session->HasCapability(C("TSN-"));
  const std::string modePath = AnyRadioPath(C("bsSM"));
  int32_t mode = 0;
  int32_t readMode = 0;
  // Both reads have to succeed before the layout is reset, so a failure leaves the controls laid
  // out earlier in place.
  if (session->GetIntAtPath(modePath.c_str(), &mode) != 0) return true;
  if (session->GetIntAtPath(modePath.c_str(), &readMode, kModeDevice) != 0) return true;
  // tsnInUse follows the read made with kModeDevice and enterprise the default read, so the two
  // flags need not describe the same value.
  tsnInUse = readMode == kTSN;
  enterprise = IsEnterpriseSecurityMode(mode);
  layout.Reset();
  if (problemMode) {
    ShowProblemHeader(assistant->CurrentProblemCode());
  } else {
    AddHeader(isNew, role, mode);
  }
  if (reconfigureMode) {
    CWnd *popup = layout.AddPropertyControlByName(modePath, true, true, 0, false);
    if (!enterprise) {
      // Values 9 to 12 go, including 11, which has no constant; the pop-up keeps them only when
      // the mode read above is already an enterprise one.
      for (int32_t value = kWPAEnterprise; value <= kWPA2Enterprise; ++value) {
        RemoveChoice(dynamic_cast<CComboBox *>(popup), value);
      }
    }
  } else {
    AddSecurityRadios(mode);
  }
  if (isNew) {
    // With both WPA- and AES- the proposal is 7, with WPA- alone it is 4, and without WPA- it is 3
    // whatever AES- says.
    mode = wpaCapable ? (aesCapable ? kWPA2 : kWPA) : kWEP128;
    if (session->SetIntAtPath(modePath.c_str(), mode) != 0) return true;
  }
  // Set before SelectMode so that it sees no change of mode; otherwise building the page would
  // blank the password fields.
  previousMode = mode;
  if (reconfigureMode) {
    ShowModeControls(mode);
    // Has to follow ShowModeControls, which creates some of the controls that are enabled or
    // disabled here.
    OnChangeChoiceChanged(changeChosen);
  } else {
    SelectMode(mode);
  }
  return true;
}

void AssistantWirelessSecurityPage::AddHeader(bool isNew, int32_t role, int32_t mode) {
  if (reconfigureMode) {
    // Modes 1 to 3, none and the two WEP forms, get the insecure wording with the advice to use
    // WPA; TSN, being 8, gets the secure wording.
    const CString prompt = mode < kWPA ? PageTextWithProduct(session, u"ReconfigureWirelessInsecurePrompt") + u" " +
                                             Text("ReconfigureWirelessUseWPA")
                                       : PageTextWithProduct(session, u"ReconfigureWirelessSecurePrompt");
    layout.AddTextBlockWithText("ReconfigureWirelessPrompt", prompt, false, false, false);
    layout.AddVerticalSpace(kSectionSpace);
    AppendReconfigureSummary();
    layout.AddVerticalSpace(kSectionSpace);
  }
  CString description = Text("WirelessSecurityPanelDescription");
  if (role == kRoleAdditional) description += u" " + Text("UseADifferentNetworkName");
  layout.AddTextBlockWithText("WirelessSecurityPanelDescription", description, false, false, false);
  layout.AddVerticalSpace(kSectionSpace);
  CWnd *name = layout.AddPropertyControlByName(AnyRadioPath(C("raNm")), true, true, 0, false);
  WendockAssistant *assistant = GetWendockAssistant();
  // Only a network made through the create choice is given a proposed name; with any other choice
  // the field stays as the layout made it.
  if (isNew && assistant && assistant->networkChoiceId == IDC_CHOICE_CREATE && !ProposeName(name, role)) return;
  if (!reconfigureMode) layout.AddVerticalSpace(kSectionSpace);
}

// The proposal goes into the field alone; the session receives it when Next stores the field. An
// additional network takes the current name plus a suffix, any other role a name made from the
// generic text.
bool AssistantWirelessSecurityPage::ProposeName(CWnd *field, int32_t role) {
  const size_t limit = CatalogByteLimit(C("raNm"));
  if (role != kRoleAdditional) {
    CString owned;
    MakeUserOwnedName(Text("genericWirelessNetwork"), &owned, limit);
    if (field && !owned.IsEmpty()) field->SetWindowText(owned);
    return true;
  }
  std::string name;
  if (session->GetStringAtPath(AnyRadioPath(C("raNm")).c_str(), &name) != 0) return false;
  const std::string suffix = " " + GeneralText("Five_GHz").ToUtf8();
  const size_t whole = name.size() + suffix.size();
  // Sizes are UTF-8 bytes, not characters. If the limit were 32, a 30-byte name and a 5-byte
  // suffix would make 35, an excess of 3, so the name would be cut to 27 bytes and the suffix kept
  // whole.
  if (limit != 0 && whole > limit) {
    const size_t excess = whole - limit;
    // True only when the suffix alone is longer than the limit. The field is then left alone, and
    // the unsigned subtraction below cannot wrap.
    if (excess > name.size()) return true;
    TruncateUTF8(&name, name.size() - excess);
  }
  if (field) field->SetWindowText(CString((name + suffix).c_str()));
  return true;
}

void AssistantWirelessSecurityPage::AddSecurityRadios(int32_t mode) {
  std::vector<DescribedRadio> radios;
  if (wpaCapable) {
    const CString title = aesCapable ? (tsnInUse ? Text("wpa2label") : ModeText(kWPA2))
                                     : (tsnInUse ? Text("wpa1label") : ModeText(kWPA));
    radios.push_back({IDC_SECURITY_WPA, title, Text(aesCapable ? "wpa2description" : "wpa1description"),
                      IDC_SECURITY_WPA_TEXT});
  }
  // One radio id serves two modes: TSN when the station has TSN- and tsnInUse is set, WEP when it
  // lacks TSN-. A TSN-capable station without TSN in use gets neither.
  if (tsnCapable && tsnInUse) {
    radios.push_back({IDC_SECURITY_WEP, ModeText(kTSN), Text("tsnDescription"), IDC_SECURITY_WEP_TEXT});
  } else if (!tsnCapable) {
    radios.push_back({IDC_SECURITY_WEP, Text("wepLabel"), Text("wepDescription"), IDC_SECURITY_WEP_TEXT});
  }
  if (enterprise) {
    radios.push_back({IDC_SECURITY_ENTERPRISE, ModeText(mode), Text("WPAEnterpriseSecurityDescription"),
                      IDC_SECURITY_ENTERPRISE_TEXT});
  }
  radios.push_back({IDC_SECURITY_NONE, Text("NoSecurityLabel"), Text("NoSecurityDescription"), IDC_SECURITY_NONE_TEXT});
  // WPA on a TSN-capable station that uses neither TSN nor enterprise makes two radios, WPA and
  // None, and the password goes into the gap between them. A WEP or enterprise radio added to
  // those makes three, and the password goes below the group.
  const bool roomBelowFirst = radios.size() < 3;
  if (!AddDescribedRadios(layout, radios, roomBelowFirst ? kPasswordRoom : 0)) return;
  const std::string passwordPath = AnyRadioPath(C("bsSK"));
  CWnd *wpaText = GetDlgItem(IDC_SECURITY_WPA_TEXT);
  if (roomBelowFirst && wpaText) {
    CRect rect;
    // GetWindowRect answers in screen coordinates, so the rectangle is converted to the page's own
    // before its bottom edge places the cursor.
    wpaText->GetWindowRect(&rect);
    ScreenToClient(&rect);
    // The cursor is borrowed to put the password pair 12 units under the WPA description, then put
    // back so that later controls still follow the last radio.
    const int32_t savedY = layout.SetCursorY(rect.bottom + kSectionSpace);
    layout.AddPasswordPropertyPair(passwordPath, true);
    layout.SetCursorY(savedY);
  } else {
    layout.AddVerticalSpace(kSectionSpace);
    layout.AddPasswordPropertyPair(passwordPath, true);
  }
}

// Expects the mode to be in the session already, because UpdatePasswordFields reads it back from
// there. previousMode moves on last, since that method still needs the old value.
void AssistantWirelessSecurityPage::SelectMode(int32_t mode) {
  UINT checked = IDC_SECURITY_NONE;
  if (IsWEP(mode) || mode == kTSN) {
    checked = IDC_SECURITY_WEP;
  } else if (IsPersonal(mode)) {
    checked = IDC_SECURITY_WPA;
  } else if (IsEnterpriseSecurityMode(mode)) {
    checked = IDC_SECURITY_ENTERPRISE;
  }
  for (UINT id : {IDC_SECURITY_NONE, IDC_SECURITY_WEP, IDC_SECURITY_WPA, IDC_SECURITY_ENTERPRISE}) {
    // Only the radios that AddSecurityRadios made exist, so missing ones are passed over.
    if (GetDlgItem(id)) CheckDlgButton(id, id == checked ? BST_CHECKED : BST_UNCHECKED);
  }
  modeChanged = mode != previousMode;
  UpdatePasswordFields();
  previousMode = mode;
}

void AssistantWirelessSecurityPage::UpdatePasswordFields() {
  // The None radio is part of every radio layout, so its absence means the radios were not built,
  // as in reconfigure mode.
  if (!GetDlgItem(IDC_SECURITY_NONE)) return;
  int32_t mode = 0;
  if (session->GetIntAtPath(AnyRadioPath(C("bsSM")).c_str(), &mode) != 0) return;
  const bool hidden = mode == kNone || IsEnterpriseSecurityMode(mode);
  layout.ShowProperty(C("bsSK"), !hidden);
  // Going straight from 7 to 3 empties both fields, as a password for one mode does not suit the
  // other. Going from 7 to 1 only hides them, and from 1 back to 7 the text is kept because
  // previousMode is 1.
  if (hidden || !modeChanged || previousMode == kNone) return;
  if (CWnd *field = layout.FindControlForCode(C("bsSK"))) field->SetWindowText(u"");
  if (CWnd *verify = layout.FindVerifyField(C("bsSK"))) verify->SetWindowText(u"");
}

void AssistantWirelessSecurityPage::OnRadioCommand(UINT id) {
  if (!session) return;
  int32_t mode = kNone;
  switch (id) {
    // A radio stands for a family of modes and the capabilities pick the member: this one stores 8
    // on a TSN-capable station and 3 elsewhere, and the enterprise one stores 10 with AES- and 9
    // without.
    case IDC_SECURITY_WEP: mode = tsnCapable ? kTSN : kWEP128; break;
    case IDC_SECURITY_WPA: mode = aesCapable ? kWPA2 : kWPA; break;
    case IDC_SECURITY_ENTERPRISE: mode = aesCapable ? kWPAWPA2Enterprise : kWPAEnterprise; break;
    default: break;
  }
  // The buttons and password fields follow only a successful write, since SelectMode relies on the
  // stored mode.
  if (session->SetIntAtPath(AnyRadioPath(C("bsSM")).c_str(), mode) == 0) SelectMode(mode);
}

void AssistantWirelessSecurityPage::OnSecurityPopupChanged() {
  auto *popup = dynamic_cast<CComboBox *>(layout.FindControlForCode(C("bsSM")));
  if (!popup || !session || popup->GetCurSel() < 0) return;
  const int32_t chosen = static_cast<int32_t>(popup->GetItemData(popup->GetCurSel()));
  const std::string modePath = AnyRadioPath(C("bsSM"));
  int32_t current = 0;
  // The old mode is read before the new one overwrites it, because the test below compares the
  // two: 3 to 7 blanks the stored password, 4 to 7 keeps it.
  if (session->GetIntAtPath(modePath.c_str(), &current) != 0) return;
  if (session->SetIntAtPath(modePath.c_str(), chosen) != 0) return;
  // A WEP key is no WPA password, nor the other way round.
  const bool crosses = (IsWEP(current) && IsPersonal(chosen)) || (IsPersonal(current) && (IsWEP(chosen) || chosen == kTSN));
  if (crosses && session->SetStringAtPath(AnyRadioPath(C("bsSK")).c_str(), "") != 0) return;
  // Comes last so that the password pair is rebuilt after the stored password has been cleared.
  ShowModeControls(chosen);
}

void AssistantWirelessSecurityPage::KeepPasswordFieldASCII(CWnd *field) {
  // A limit of 0 switches the filter off, which is the case for WEP and for the radio layout.
  if (!field || passwordLimit_ == 0) return;
  CString text;
  field->GetWindowText(text);
  const CString kept = ASCIIWithin(text, passwordLimit_);
  // Writing the field can raise EN_CHANGE, which leads back here through OnCommand. The comparison
  // ends that on the second pass, when the text is already filtered; it also leaves the caret
  // alone while plain ASCII is typed.
  if (kept != text) field->SetWindowText(kept);
}

void AssistantWirelessSecurityPage::ShowModeControls(int32_t mode) {
  layout.TruncateAfterProperty(C("bsSM"), false);
  // Zero until the new fields exist, so that changes raised while they are created are not
  // filtered by the previous mode's limit.
  passwordLimit_ = 0;
  const char *description = ModeDescriptionKey(mode);
  const std::string passwordPath = AnyRadioPath(C("bsSK"));
  if (IsWEP(mode)) {
    layout.AddPasswordPropertyPair(passwordPath, true);
  } else if (IsPersonal(mode) || mode == kTSN) {
    layout.AddPasswordPropertyPair(passwordPath, true);
    passwordLimit_ = mode == kTSN ? kTSNPasswordCharacters : kWPAPasswordCharacters;
    for (CWnd *field : {layout.FindControlForCode(C("bsSK")), layout.FindVerifyField(C("bsSK"))}) {
      // SetLimitText restrains typing but not text already in the field, so a loaded value is
      // filtered and cut separately.
      if (auto *edit = dynamic_cast<CEdit *>(field)) edit->SetLimitText(static_cast<UINT>(passwordLimit_));
      KeepPasswordFieldASCII(field);
    }
    if (mode == kTSN) {
      layout.AddTextBlockWithText(description, Text(description), false, false, false);
    } else if (description) {
      layout.AddText("encryptionDescription", Text(description), false);
    }
  } else if (mode >= kWPAWPA2Enterprise && description) {
    layout.AddText("encryptionDescription", Text(description), false);
  }
}

void AssistantWirelessSecurityPage::OnChangeChoiceChanged(bool enable) {
  if (CWnd *description = layout.FindTextBlock("WirelessSecurityPanelDescription", false)) {
    description->EnableWindow(enable);
  }
  for (uint32_t code : {C("raNm"), C("bsSM"), C("bsSK")}) layout.EnableProperty(code, enable);
  layout.EnableControl("encryptionDescription", enable);
}

// The base SetUpPage asks for this before the capability flags are read, but it only tests that
// the key is not empty, which holds on every path here.
CString AssistantWirelessSecurityPage::MoreInfoKey() const {
  if (tsnInUse) return CString(u"SecurityMoreInfoTSN");
  if (tsnCapable) return CString(aesCapable ? u"SecurityMoreInfoWPA2None" : u"SecurityMoreInfoWPANone");
  return CString(u"SecurityMoreInfo");
}

bool AssistantWirelessSecurityPage::PasswordAccepted(int32_t mode) {
  CWnd *field = layout.FindControlForCode(C("bsSK"));
  auto refuse = [field] {
    if (field) field->SetFocus();
    return false;
  };
  CString password;
  if (!layout.CheckPasswordPair(C("bsSK"), &password, false)) return refuse();
  // The password is tried before it is stored, so that a refusal writes
  // nothing: a password that makes no key, and a Transitional Security
  // Network's password that is no WEP key of 13 characters (which the WPA
  // rule alone would not demand). The catalogue's rule then has the last
  // word on the stored value.
  const std::string path = AnyRadioPath(C("bsSK"));
  std::vector<uint8_t> key;
  BaseStation *station = BaseStationHandle_GetBaseStation(session->GetHandle());
  const bool makesKey = station && station->MakeWirelessKey(path.c_str(), password.ToUtf8().c_str(),
                                                            WirelessSecurityTypeFromSecurityMode(mode), &key);
  const bool fits = mode != kTSN || password.GetLength() == kTSNPasswordCharacters;
  // ValidateSetting works on the stored value, so it has to follow StoreProperty. If it refuses,
  // the caller's KeptEdits takes the stored password back.
  if (makesKey && fits && layout.StoreProperty(C("bsSK")) == 0 && session->ValidateSetting(C("bsSK"))) {
    // Only WEP passwords lead to the question. refuse() ends the chain because it returns false,
    // giving the focus and the failing result in one step.
    return !IsWEP(mode) || PrintableASCII(password) || KeepNonASCII(IDS_NON_ASCII_PASSWORD, true) || refuse();
  }
  CString message;
  switch (mode) {
    case kWEP40: message = LocalizedText(kProblemsTable, "vErr.iw4K"); break;
    case kWEP128: message = LocalizedText(kProblemsTable, "vErr.iw1K"); break;
    case kTSN: message = LocalizedText(kProblemsTable, "vErr.iTSN"); break;
    default: message = Text("badWPAPasswordLength"); break;
  }
  AlertWithText(Text("passwordError"), message, false, false);
  return refuse();
}

bool AssistantWirelessSecurityPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  // Called first because it puts the default next page into nextPageId, which the early return
  // below leaves standing.
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  WendockAssistant *assistant = GetWendockAssistant();
  if (switchingToManual || !assistant || !session) return true;
  // Keeping the station's settings edits nothing: storing the name field
  // would give every radio the first radio's name.
  if (reconfigureMode && !changeChosen) {
    *nextPageId = ChooseNextPage();
    return true;
  }
  bool stored = true;
  // A refusal after the name was stored takes back everything Next stored,
  // each radio's name as it was.
  KeptEdits kept(session);
  // Problem mode has no name field to check, because SetUpPage calls ShowProblemHeader there in
  // place of AddHeader.
  if (!problemMode) {
    CWnd *field = layout.FindControlForCode(C("raNm"));
    CString name;
    if (field) field->GetWindowText(name);
    // The refusals in this block return plain false, since this method has stored nothing yet;
    // those after StoreProperty go through kept.Restore().
    if (name.IsEmpty()) {
      AlertWithText(CString(), Text("missingNetworkName"), false, false);
      if (field) field->SetFocus();
      return false;
    }
    if (!PrintableASCII(name) && !KeepNonASCII(IDS_NON_ASCII_NETWORK_NAME, false)) {
      if (field) field->SetFocus();
      return false;
    }
    stored = layout.StoreProperty(C("raNm")) == 0;
  }
  int32_t mode = 0;
  if (stored && session->GetIntAtPath(AnyRadioPath(C("bsSM")).c_str(), &mode) == 0) {
    if (mode == kNone) {
      // No security needs the user's confirmation on a station that supports system status;
      // declining it also undoes the name stored above.
      if (session->SupportsSystemStatus() && !assistant->ConfirmProblemHandled(C("opNW"), false)) {
        return kept.Restore();
      }
    } else if (!IsEnterpriseSecurityMode(mode)) {
      if (problemMode) assistant->SetProblemResolution(kProblemConfigChanged, C("opNW"));
      if (!PasswordAccepted(mode)) return kept.Restore();
    }
  }
  *nextPageId = ChooseNextPage();
  return true;
}

// Uses the assistant and session untested, so it may be called only after ValidateAndChooseNext
// has checked both.
uint32_t AssistantWirelessSecurityPage::ChooseNextPage() {
  WendockAssistant *assistant = GetWendockAssistant();
  if (reconfigureMode) return OffersGuestNetworkPage(session) ? C("GstN") : kNoNextPageId;
  // Without a syRe setting there is no region to settle, so the country page is passed over and
  // the network role alone picks the next page.
  if (!session->SupportsSetting(C("syRe"))) {
    return assistant->networkRole == kRoleExtendWired ? C("CnfC") : C("SWan");
  }
  int32_t region = 0;
  if (!session->FindComputerRegion(&region)) return C("WOpt");
  // A new station is set up for this computer's country; a configured one
  // keeps the region it holds (nothing on this page shows it).
  if (session->IsUnconfigured()) session->SetInt(C("syRe"), region);
  return NextPageAfterRegion(*assistant, session);
}
