/*
 * Builds the page for a station's name and passwords in one of three forms (normal, problem,
 * reconfigure) and writes the entries back into the session. SetUpPage lays out the header first,
 * and in the normal form AddHeader also records whether the station has audio and an internal
 * disk, which StoreNames later uses to pass the name on. ValidateAndChooseNext first runs every
 * check that can hold the user on the page, then stores names, disk password mode and password in
 * that order. The offer of a separate disk password is decided once during setup and remembered,
 * so that storing touches those settings only if their controls were shown.
 */
#include "assistant/pages/base_password_page.h"

#include <string>

#include "app/alerts/alerts.h"
#include "app/display/owned_names.h"
#include "app/display/product_names.h"
#include "app/display/text_forms.h"
#include "app/password/password_request_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/page_texts.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/catalog/catalog_lookup.h"
#include "station/common/station_constants.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kSectionSpace = 12;
constexpr int32_t kDiskPasswordSpace = 20;
// bsFM, how shared disks are secured.
constexpr int32_t kDiskPasswordMode = 1;
constexpr int32_t kDevicePasswordMode = 2;
// The product whose short name an internal disk takes when the station's
// name cannot serve.
constexpr int32_t kInternalDiskProduct = 106;
// Longest station name an internal disk keeps, in bytes.
constexpr size_t kDiskNameLimit = 27;

// These keys both create the text blocks and find them again in OnChangeChoiceChanged, so the two
// uses have to agree.
constexpr char kEnterNameKey[] = "genericEnterName";
constexpr char kPasswordHeaderKey[] = "genericBasePasswordHeader";

CString WithProductName(BaseStationConfigWin *session, const char16_t *key) {
  std::string text;
  LocalizedStringWithProductName(session, kPageTitlesTable, key, &text);
  return CString(text.c_str());
}

const char *FactoryPassword() { return StationConstants_Get()->factoryPassword; }

// The catalogue's longest value of the code in bytes; 0 (no limit) when it
// has none.
size_t CatalogLimit(uint32_t code) {
  const PropertyDescriptor *descriptor = nullptr;
  // A negative maximum also counts as no limit; cast to size_t, -1 would become a huge length.
  if (Catalog_GetDescriptor(code, &descriptor) != 0 || !descriptor || descriptor->maximum < 0) return 0;
  return static_cast<size_t>(descriptor->maximum);
}

// The internal disk's name for a station name: without colons when short
// and plain ASCII, else the disk product's short name.
std::string InternalDiskName(const std::string &name) {
  // The length is measured before colons are removed. "Office: Den" becomes "Office Den", while a
  // 28-byte name is replaced by the product's short name even if dropping a colon would bring it
  // down to 27.
  bool plain = name.size() <= kDiskNameLimit;
  // Bytes from 0x20 to 0x7E are printable ASCII; the unsigned type matters, because UTF-8 bytes
  // above 0x7F would be negative in a signed char.
  for (unsigned char byte : name) plain = plain && byte >= 0x20 && byte <= 0x7E;
  if (!plain) {
    CString product;
    ProductNameForModel(kInternalDiskProduct, &product, true);
    return product.ToUtf8();
  }
  std::string result;
  for (char byte : name) {
    if (byte != ':') result.push_back(byte);
  }
  return result;
}

}  // namespace

BEGIN_MESSAGE_MAP(AssistantBasePasswordPage, AssistantConfigPage)
  ON_BN_CLICKED(IDC_USE_DISK_PASSWORD, OnUseDiskPasswordClicked)
END_MESSAGE_MAP()

AssistantBasePasswordPage::AssistantBasePasswordPage() : AssistantConfigPage(C("BaPW"), IDD_ASSISTANT_PAGE) {}

bool AssistantBasePasswordPage::SetUpPage() {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session) return false;
  // True only the first time the page is shown for an unconfigured station, so the proposed name
  // does not replace the user's own when the page is shown again.
  const bool isNew = firstShow && session->IsUnconfigured();
  AssistantConfigPage::SetUpPage();
  // The remember box starts ticked for an unconfigured station, and for a configured one only if a
  // non-empty password is already stored for it.
  bool remember = session->IsUnconfigured();
  if (!remember) {
    CString stored;
    remember = assistant->CopyStoredPassword(session, &stored) == 0 && !stored.IsEmpty();
  }
  layout.Reset();
  if (!AddHeader()) return true;
  if (!problemMode) {
    if (!AddNameFields(isNew)) return true;
    layout.AddVerticalSpace(kSectionSpace);
    layout.AddTextBlockWithText(kPasswordHeaderKey, WithProductName(session, u"genericBasePasswordHeader"), false,
                                false, false);
  }
  layout.AddVerticalSpace(kSectionSpace);
  layout.AddPasswordPropertyPair("syPW", true);
  if (isNew) {
    // Emptying the second field makes the user of a new station type the password there before the
    // pair can match.
    if (CWnd *verify = layout.FindVerifyField(C("syPW"))) verify->SetWindowText(u"");
  }
  CButton *box = layout.AddCheckbox("RememberPassword", GeneralText("RememberPassword"), nullptr,
                                    static_cast<int32_t>(kRememberPasswordBoxId), false);
  if (!box) return true;
  box->SetCheck(remember ? BST_CHECKED : BST_UNCHECKED);
  // Kept in a member because ValidateAndChooseNext must leave bsFM and fssp alone when their
  // controls were never added.
  diskPasswordOffered_ = session->HasSetting(C("bsFM")) && !problemMode && !reconfigureMode;
  if (diskPasswordOffered_) {
    layout.AddVerticalSpace(kDiskPasswordSpace);
    CButton *diskBox = layout.AddCheckbox("UseDiskPasswordCheckBox", LocalizedText(kPageTitlesTable,
                                          "UseDiskPasswordCheckBox"), nullptr,
                                          static_cast<int32_t>(IDC_USE_DISK_PASSWORD), false);
    int32_t mode = 0;
    if (session->GetInt(C("bsFM"), &mode) != 0) return true;
    if (diskBox) diskBox->SetCheck(mode == kDiskPasswordMode ? BST_CHECKED : BST_UNCHECKED);
    layout.Indent();
    layout.AddPasswordPropertyPair("fssp", true);
    layout.Outdent();
    // Setting the check mark from code sends no click notification, so the handler is called
    // directly to bring the pair's visibility in line with the box.
    OnUseDiskPasswordClicked();
  }
  // Comes last because it enables or disables controls that have to exist by then.
  if (reconfigureMode) OnChangeChoiceChanged(changeChosen);
  return true;
}

bool AssistantBasePasswordPage::AddHeader() {
  if (problemMode) {
    ShowProblemHeader(GetWendockAssistant()->CurrentProblemCode());
    return true;
  }
  if (reconfigureMode) {
    std::string password;
    if (session->GetString(C("syPW"), password) != 0) return false;
    // A station still on the factory password gets the text asking to confirm a public password
    // instead of the one for a secured station.
    if (password != FactoryPassword()) {
      layout.AddTextBlockWithText("ReconfigureBasePasswordSecurePrompt",
                                  WithProductName(session, u"ReconfigureBasePasswordSecurePrompt"), false, false,
                                  false);
    } else {
      const CString text = WithProductName(session, u"genericConfirmPublicPassword") + u" " +
                           GeneralText("ConfirmPublicPassword1");
      layout.AddTextBlockWithText("genericConfirmPublicPassword", text, false, false, false);
    }
    layout.AddVerticalSpace(kSectionSpace);
    AppendReconfigureSummary();
    layout.AddVerticalSpace(kSectionSpace);
    layout.AddTextBlockWithText(kEnterNameKey, WithProductName(session, u"genericEnterName"), false, false, false);
    return true;
  }
  // An unreadable auPr counts as no audio and does not stop the page. Only this branch sets
  // hasAudio_ and hasInternalDisk_; the problem and reconfigure branches return earlier and leave
  // both as they were.
  if (session->GetBool(C("auPr"), hasAudio_) != 0) hasAudio_ = false;
  hasInternalDisk_ = session->HasCapability(C("IntD"));
  const char16_t *key = hasAudio_ && !hasInternalDisk_ ? u"genericAudioProductTextBlock" : u"genericProductTextBlock";
  layout.AddTextBlockWithText("ProductTextBlock", WithProductName(session, key), false, false, false);
  return true;
}

bool AssistantBasePasswordPage::AddNameFields(bool isNew) {
  CWnd *name = layout.AddPropertyControlByCode(C("syNm"), true, true, 0, false);
  // On a station already set up, or on a later showing, the field keeps the text the layout gave
  // it.
  if (!isNew) return true;
  const PropertyDescriptor *descriptor = nullptr;
  if (Catalog_GetDescriptor(C("syNm"), &descriptor) != 0 || !descriptor) return false;
  CString product;
  ProductNameForStation(session, &product, true);
  CString owned;
  MakeUserOwnedName(product, &owned, descriptor->maximum < 0 ? 0 : static_cast<size_t>(descriptor->maximum));
  // An empty proposal leaves the field's existing text in place.
  if (name && !owned.IsEmpty()) name->SetWindowText(owned);
  return true;
}

// Lets the reconfigure choice switch the name and password parts on or off together. The disk
// password controls need no handling, since they are not offered in reconfigure mode.
void AssistantBasePasswordPage::OnChangeChoiceChanged(bool change) {
  for (const char *key : {kEnterNameKey, kPasswordHeaderKey}) {
    if (CWnd *block = layout.FindTextBlock(key, false)) block->EnableWindow(change);
  }
  layout.EnableProperty(C("syNm"), change);
  layout.EnableProperty(C("syPW"), change);
  if (CWnd *box = GetDlgItem(kRememberPasswordBoxId)) box->EnableWindow(change);
}

void AssistantBasePasswordPage::OnUseDiskPasswordClicked() {
  layout.ShowProperty(C("fssp"), IsDlgButtonChecked(IDC_USE_DISK_PASSWORD) == BST_CHECKED);
}

bool AssistantBasePasswordPage::NameEntered(std::string *name) {
  CWnd *field = layout.FindControlForCode(C("syNm"));
  CString text;
  if (field) field->GetWindowText(text);
  *name = text.ToUtf8();
  if (!name->empty()) return true;
  AlertMissingStationName(session);
  if (field) field->SetFocus();
  return false;
}

bool AssistantBasePasswordPage::StoreNames(const std::string &name) {
  if (session->SetString(C("syNm"), name.c_str()) != 0) return false;
  if (hasAudio_) {
    std::string speaker = name;
    // The speaker name may have a shorter limit than the station name, so it is cut to its own
    // catalogue limit before it is stored.
    TruncateUTF8(&speaker, CatalogLimit(C("auNN")));
    if (session->SetString(C("auNN"), speaker.c_str()) != 0) return false;
  }
  if (!hasInternalDisk_) return true;
  std::string disk = name;
  // A configured station keeps the disk name it has, only passed through InternalDiskName again;
  // an unconfigured one derives it from the new station name.
  if (!session->IsUnconfigured() && session->GetString(C("IDNm"), disk) != 0) return false;
  return session->SetString(C("IDNm"), InternalDiskName(disk).c_str()) == 0;
}

bool AssistantBasePasswordPage::PasswordPairAccepted(uint32_t code, CString *password) {
  if (layout.CheckPasswordPair(code, password, true)) return true;
  if (CWnd *field = layout.FindControlForCode(code)) field->SetFocus();
  return false;
}

bool AssistantBasePasswordPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  WendockAssistant *assistant = GetWendockAssistant();
  // When the user is leaving for manual setup the entries are neither checked nor stored.
  if (switchingToManual || !assistant || !session) return true;
  // Everything is checked before anything is stored, so that a refusal
  // leaves the session as it was.
  std::string name;
  if (!problemMode && !NameEntered(&name)) return false;
  CString password;
  if (!PasswordPairAccepted(C("syPW"), &password)) return false;
  const std::string text = password.ToUtf8();
  // What happens with the factory password depends on the station. One with system status asks the
  // user to accept the pubP problem, and declining keeps the page. One without it shows an alert
  // and stays, except in reconfigure mode, where the password passes.
  if (text == FactoryPassword()) {
    if (session->SupportsSystemStatus()) {
      if (!assistant->ConfirmProblemHandled(C("pubP"), true)) return false;
    } else if (!reconfigureMode) {
      AlertWithText(CString(), LocalizedText(kPageTitlesTable, "ConfirmPublicPassword1"), false, false);
      return false;
    }
  }
  const bool diskPassword = diskPasswordOffered_ && IsDlgButtonChecked(IDC_USE_DISK_PASSWORD) == BST_CHECKED;
  // No text is taken from the pair here, because StoreProperty reads the field itself further
  // down.
  if (diskPassword && !PasswordPairAccepted(C("fssp"), nullptr)) return false;
  // A new password settles the problem as a changed configuration; a factory password that was
  // accepted has already gone through ConfirmProblemHandled above.
  if (text != FactoryPassword() && problemMode) assistant->SetProblemResolution(kProblemConfigChanged, C("pubP"));
  // A failed store here or below returns true without choosing a next page, and the steps after it
  // are skipped. Problem mode has no name field, so no names are written.
  if (!problemMode && !StoreNames(name)) return true;
  if (diskPasswordOffered_) {
    // A ticked box stores mode 1 and the typed disk password; an unticked one stores mode 2 and
    // overwrites whatever fssp held.
    if (session->SetInt(C("bsFM"), diskPassword ? kDiskPasswordMode : kDevicePasswordMode) != 0) return true;
    if (diskPassword ? layout.StoreProperty(C("fssp")) != 0 : session->SetString(C("fssp"), "") != 0) return true;
  }
  if (session->SetString(C("syPW"), text.c_str()) != 0) return true;
  // Reached only after syPW was stored, so a password the session did not take is not remembered.
  if (IsDlgButtonChecked(kRememberPasswordBoxId) == BST_CHECKED) assistant->StorePassword(session, text.c_str());
  if (problemMode) {
    *nextPageId = assistant->NextProblemPage();
  } else if (reconfigureMode) {
    *nextPageId = kNoNextPageId;
  } else {
    *nextPageId = C("RJCC");
  }
  return true;
}
