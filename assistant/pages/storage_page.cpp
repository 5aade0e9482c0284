/*
 * Builds and stores the assistant page for the security of shared disks. SetUpPage notes whether
 * the station itself uses accounts, then BuildPage lays out the bsFM popup, the disk password pair
 * where the mode calls for it, and guest access. A new choice in the popup goes into the session,
 * and BuildPage runs again with rebuilding set to replace what lies below the popup. In
 * reconfigure mode OnChangeChoiceChanged enables or disables the controls, and
 * ValidateAndChooseNext checks the password pair and stores the fields.
 */
#include "assistant/pages/storage_page.h"

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/page_texts.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kSectionSpace = 12;
// bsFM, how shared disks are secured.
constexpr int32_t kWithAccounts = 0;
constexpr int32_t kWithDiskPassword = 1;

// These keys name both the localized text and the layout's text block; OnChangeChoiceChanged finds
// the blocks by them again.
constexpr char kDescriptionKey[] = "FileSharingDescription";
constexpr char kPasswordPromptKey[] = "FileSharingPasswordPrompt";
constexpr char kGuestPromptKey[] = "GuestAccessPrompt";

// The item data of the popup's selection; -1 without one.
int32_t SelectedMode(CWnd *control) {
  auto *popup = dynamic_cast<CComboBox *>(control);
  if (!popup || popup->GetCurSel() < 0) return -1;
  return static_cast<int32_t>(popup->GetItemData(popup->GetCurSel()));
}

// Stops at the first match, since deleting an item shifts the indexes after it. A null control, or
// one that is no popup, is left alone.
void RemoveChoice(CWnd *control, int32_t value) {
  auto *popup = dynamic_cast<CComboBox *>(control);
  for (int i = 0; popup && i < popup->GetCount(); ++i) {
    if (static_cast<int32_t>(popup->GetItemData(i)) == value) {
      popup->DeleteString(i);
      return;
    }
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(AssistantStoragePage, AssistantConfigPage)
ON_CBN_SELCHANGE(IDC_DISK_SECURITY_POPUP, OnDiskSecurityChanged)
END_MESSAGE_MAP()

AssistantStoragePage::AssistantStoragePage() : AssistantConfigPage(C("Stor"), IDD_ASSISTANT_PAGE) {}

bool AssistantStoragePage::SetUpPage() {
  if (!session) return false;
  int32_t stored = 0;
  if (session->GetInt(C("bsFM"), &stored, kModeDevice) != 0) return true;
  accountsStored = stored == kWithAccounts;
  BuildPage();
  return true;
}

void AssistantStoragePage::BuildPage() {
  if (!session) return;
  AssistantConfigPage::SetUpPage();
  int32_t mode = 0;
  // The popup outlives a rebuild because its own selection message is still being handled. Its
  // selection then gives the mode, which a first build reads from the session.
  if (rebuilding) {
    layout.TruncateAfterProperty(C("bsFM"), false);
    mode = SelectedMode(layout.FindControlForCode(C("bsFM")));
  } else {
    layout.Reset();
    if (reconfigureMode) {
      layout.AddTextBlockWithText("ReconfigureDiskPrompt",
                                  PageTextWithProduct(session, u"ReconfigureDiskPrompt"), false, false,
                                  false);
      layout.AddVerticalSpace(kSectionSpace);
      AppendReconfigureSummary();
      layout.AddVerticalSpace(kSectionSpace);
    }
    layout.AddTextBlockWithText(kDescriptionKey, GeneralText(kDescriptionKey), false, true, false);
    if (session->GetInt(C("bsFM"), &mode) != 0) return;
    layout.AddVerticalSpace(kSectionSpace);
    layout.AddPropertyControlByCode(C("bsFM"), true, true, 0, false);
    layout.AddVerticalSpace(kSectionSpace);
  }
  if (mode == kWithDiskPassword) {
    layout.AddTextBlockWithText(kPasswordPromptKey, LocalizedText(kPageTitlesTable, kPasswordPromptKey),
                                false, true, false);
    layout.AddPasswordPropertyPair("fssp", true);
    if (CWnd *verify = layout.FindVerifyField(C("fssp"))) layout.SetFixedId(verify, IDC_DISK_PASSWORD_VERIFY);
  }
  // Accounts stay on offer if the station has them or they are the current mode. With 1 on the
  // station and 1 selected, the item for 0 goes; with 0 on the station it stays, even after the
  // user picks 1.
  if (mode != kWithAccounts && !accountsStored)
    RemoveChoice(layout.FindControlForCode(C("bsFM")), kWithAccounts);
  layout.AddVerticalSpace(kSectionSpace);
  layout.AddTextBlockWithText(kGuestPromptKey, LocalizedText(kPageTitlesTable, kGuestPromptKey), false, true,
                              false);
  layout.AddPropertyControlByCode(C("bsGA"), true, true, 0, false);
  // The controls after the popup may have just been created, so the user's choice to keep or
  // change is applied to them again.
  if (reconfigureMode) OnChangeChoiceChanged(changeChosen);
}

void AssistantStoragePage::OnDiskSecurityChanged() {
  if (!session) return;
  const int32_t mode = SelectedMode(layout.FindControlForCode(C("bsFM")));
  int32_t stored = 0;
  if (mode < 0 || session->GetInt(C("bsFM"), &stored, kModeDevice) != 0) return;
  if (session->SetInt(C("bsFM"), mode) != 0) return;
  if (stored == kWithDiskPassword) layout.StoreProperty(C("fssp"));
  // Saved before BuildPage, which removes this control and adds a new one.
  layout.StoreProperty(C("bsGA"));
  rebuilding = 1;
  BuildPage();
  rebuilding = 0;
}

void AssistantStoragePage::OnChangeChoiceChanged(bool change) {
  for (const char *key : {kDescriptionKey, kPasswordPromptKey, kGuestPromptKey}) {
    if (CWnd *block = layout.FindTextBlock(key, false)) block->EnableWindow(change);
  }
  layout.EnableProperty(C("bsFM"), change);
  // The password pair is built in mode 1 only, so it is looked up first.
  if (layout.FindControlForCode(C("fssp"))) layout.EnableProperty(C("fssp"), change);
  layout.EnableProperty(C("bsGA"), change);
}

bool AssistantStoragePage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  if (!session) return true;
  // Keeping the station's settings stores nothing.
  if (reconfigureMode && !changeChosen) {
    *nextPageId = kNoNextPageId;
    return true;
  }
  CWnd *popup = layout.FindControlForCode(C("bsFM"));
  int32_t err = 0;
  if (popup && SelectedMode(popup) == kWithDiskPassword) {
    // A pair that fails the check is not stored; the focus returns to the password field instead.
    if (!layout.CheckPasswordPair(C("fssp"), nullptr, true)) {
      if (CWnd *field = layout.FindControlForCode(C("fssp"))) field->SetFocus();
      return false;
    }
    err = layout.StoreProperty(C("fssp"));
  } else {
    err = session->SetString(C("fssp"), "");
  }
  if (err == 0) {
    layout.StoreProperty(C("bsGA"));
    *nextPageId = kNoNextPageId;
  }
  return true;
}
