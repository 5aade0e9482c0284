/*
 * Offers firmware versions and a file choice in one popup and keeps what the user settles on for
 * the caller. Each popup item carries a number: 0 or more is an index into choices_, negative
 * values mark the chosen file, the separator and "Other...". OnVersionSelected and OnOK decide by
 * that number, not by the item's position. lastSelection_ holds the last item that can stay
 * selected, so that the popup can return to it after the separator or a failed file choice. OnOK
 * leaves either a path or a version set, not both.
 */
#include "app/firmware_upload/upload_firmware_dialog.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/alerts/alerts.h"
#include "app/controls/control_access.h"
#include "app/controls/window_sizing.h"
#include "app/firmware_upload/firmware_file.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/update/firmware_cache.h"
#include "app/update/update_engine.h"
#include "app/update/update_limits.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_utilities.h"
#include "core/text/text_numbers.h"
#include "platform/res/res_image_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"
#include "station/wcp/wcp_firmware.h"

namespace {

constexpr int32_t kLeftMargin = 200;
constexpr int32_t kTopMargin = 20;
constexpr int32_t kColumnWidth = 250;
constexpr int32_t kSpaceAboveNote = 36;
constexpr int32_t kButtonsBelowNote = 12;
constexpr int32_t kTextBesideIconGap = 12;

// The text of a string member of a dictionary; empty when absent.
std::string MemberText(KVTypeRef dictionary, KVTypeRef key) {
  KVTypeRef value = KVDictionaryGetValue(dictionary, key);
  if (!KVIsString(value)) return {};
  char *text = nullptr;
  if (KVStringCopyUTF8(value, &text) != 0) return {};
  std::string copy(text);
  // The copied characters are the caller's to release, which is done once the string has its own
  // copy.
  free(text);
  return copy;
}

std::string CurrentVersionText(BaseStationConfigWin *session) {
  std::string version;
  // The session's own version text serves when the value cannot be read.
  if (session->GetString(four_char_codes::C("syVs"), version) != 0) version = session->FirmwareVersion();
  return version;
}

}  // namespace

BEGIN_MESSAGE_MAP(UploadFirmwareDialog, CDialog)
ON_CBN_SELCHANGE(IDC_FIRMWARE_VERSION_POPUP, OnVersionSelected)
END_MESSAGE_MAP()

UploadFirmwareDialog::UploadFirmwareDialog(BaseStationConfigWin *session, CSUWendock *engine, CWnd *parent)
    : CDialog(IDD_UPLOAD_FIRMWARE, parent), session_(session), engine_(engine) {
  layout_.SetConfigWin(session);
}

BOOL UploadFirmwareDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetControlIcon(this, IDC_UPLOAD_FIRMWARE_ICON, IDI_FIRMWARE);
  layout_.Attach(this, kLeftMargin, kTopMargin);
  layout_.SetColumnWidth(kColumnWidth);
  // The text starts a fixed gap to the right of the icon: an icon ending at 52 puts it at 64.
  const int32_t besideIcon =
      ControlRectInParent(GetDlgItem(IDC_UPLOAD_FIRMWARE_ICON)).right + kTextBesideIconGap;
  layout_.AddTextBlockAt("ChooseOrOther", GeneralText("ChooseOrOther"), besideIcon, 0, false, false, false);
  popup_ = layout_.AddLabeledPopup("UpdateTo", GeneralText("UpdateToLabel"), true, nullptr,
                                   IDC_FIRMWARE_VERSION_POPUP, false);
  if (session_) {
    layout_.AddLabeledValue(-1, "CurrentVersion", GeneralText("CurrentVersion"),
                            CString(CurrentVersionText(session_).c_str()), 0);
  }
  layout_.AddVerticalSpace(kSpaceAboveNote);
  layout_.AddTextBlockAt("infoUploadOK", GeneralText("infoUploadOK"), besideIcon, 0, false, false, false);
  // Needs the layout's final height, so it follows the last text block. FillPopup comes last
  // because it may open the file dialog at once.
  FitButtonsToLayout();
  FillPopup();
  return TRUE;
}

void UploadFirmwareDialog::FitButtonsToLayout() {
  // With the layout ending at 200 and OK at 180, dy is 200 + 12 - 180 = 32. The buttons and the
  // window get the same amount, which keeps the space below the buttons.
  const int dy = layout_.CursorY() + kButtonsBelowNote - ControlRectInParent(GetDlgItem(IDOK)).top;
  OffsetControl(this, IDOK, 0, dy);
  OffsetControl(this, IDCANCEL, 0, dy);
  GrowWindowAnimated(this, 0, dy, false);
}

void UploadFirmwareDialog::FillPopup() {
  if (!popup_ || !session_) return;
  KVOwned catalogue;
  // Without an engine the catalogue stays empty and the list is built without it.
  if (engine_) engine_->GetFirmwareEntries(static_cast<uint32_t>(session_->ProductId()), catalogue.out());
  const bool internalKeys = engine_ && engine_->UsesInternalCatalog();
  if (BuildFirmwareChoiceList(static_cast<uint32_t>(session_->ProductId()), catalogue.get(), internalKeys,
                              choices_.out()) == 0) {
    const int32_t count = KVArrayGetCount(choices_.get());
    for (int32_t index = 0; index < count; ++index) {
      const std::string version = MemberText(KVArrayGetValueAtIndex(choices_.get(), index), KVSTR("version"));
      uint32_t number = 0;
      if (TextToNumVersion(version.c_str(), version.size(), &number) != 0) break;
      // Inserting at the top reverses the order: choices 0, 1, 2 show as 2, 1, 0. The item data
      // therefore has to carry the index into choices_.
      popup_->InsertString(0, CString(version.c_str()));
      popup_->SetItemData(0, static_cast<DWORD_PTR>(index));
    }
  }
  CString separator;
  separator.LoadString(IDS_FIRMWARE_SEPARATOR);
  popup_->SetItemData(popup_->AddString(separator), static_cast<DWORD_PTR>(kFirmwareItemSeparator));
  const int other = popup_->AddString(GeneralText("OtherDotDotDot"));
  popup_->SetItemData(other, static_cast<DWORD_PTR>(kFirmwareItemOther));
  // The separator and "Other..." make two items, so a third means that at least one version is
  // listed; the topmost is then selected.
  if (popup_->GetCount() > 2) {
    popup_->SetCurSel(0);
    lastSelection_ = 0;
    EnableOK();
    return;
  }
  popup_->SetCurSel(other);
  lastSelection_ = other;
  EnableOK();
  // Selecting an item from code sends no selection message, so the handler is called directly and
  // the file dialog opens right away. If it is cancelled, "Other..." stays selected and OK stays
  // disabled.
  OnVersionSelected();
}

int UploadFirmwareDialog::FindItem(int32_t data) const {
  for (int index = 0; index < popup_->GetCount(); ++index) {
    // The cast brings negative markers back from the unsigned item data: a stored -2 compares as
    // -2 again.
    if (static_cast<int32_t>(popup_->GetItemData(index)) == data) return index;
  }
  return -1;
}

void UploadFirmwareDialog::EnableOK() {
  // Choice 0 is the first one inserted, so if it is missing no version is listed.
  const bool choices = popup_ && FindItem(0) >= 0;
  EnableControl(this, IDOK, !filePath_.empty() || choices);
}

void UploadFirmwareDialog::OnVersionSelected() {
  const int selected = popup_->GetCurSel();
  const auto data = static_cast<int32_t>(popup_->GetItemData(selected));
  if (data >= 0) {
    lastSelection_ = selected;
  } else if (data == kFirmwareItemChosenFile) {
    lastSelection_ = selected;
    filePath_ = lastChosenPath_;
  } else if (data == kFirmwareItemSeparator) {
    // The separator cannot stay selected; the popup goes back to the item before it.
    popup_->SetCurSel(lastSelection_);
  } else {
    ChooseOtherFile();
  }
  EnableOK();
}

void UploadFirmwareDialog::ChooseOtherFile() {
  std::string path;
  const int32_t err = ChooseFirmwareFilePath(&path);
  // Only the header is read here; the image is read once, for the upload.
  uint32_t product = 0;
  std::error_code sizeError;
  // The order matters: after a cancelled dialog path is empty and is not looked at. When file_size
  // fails it returns the largest possible value, which is over the limit, so such a file is
  // refused too.
  const bool usable =
      err == 0 && std::filesystem::file_size(path, sizeError) <= kUpdateMaxImageBytes &&
      WCP_ReadFirmwareFileHeader(path.c_str(), &product, nullptr, nullptr, nullptr, nullptr) == 0;
  if (usable && product == static_cast<uint32_t>(session_->ProductId())) {
    ShowChosenFile(path);
    return;
  }
  // Done for a cancelled dialog and an unsuitable file alike, since the popup still shows
  // "Other..."; only the unsuitable file brings an alert.
  popup_->SetCurSel(lastSelection_);
  if (err == kCanceledErr) return;
  AlertWithText(GeneralText("SoftwareUpdateTitle"), GeneralText("SoftwareUpdateBadFirmware"), false, false);
}

void UploadFirmwareDialog::ShowChosenFile(const std::string &path) {
  // Keeps at most one chosen file in the popup. It must go before the separator is looked up,
  // because deleting it shifts the items below.
  if (const int earlier = FindItem(kFirmwareItemChosenFile); earlier >= 0) popup_->DeleteString(earlier);
  const std::string name = std::filesystem::path(path).filename().string();
  // Goes between the versions and the separator: with three versions it becomes item 3 and the
  // separator moves to 4.
  const int item = popup_->InsertString(FindItem(kFirmwareItemSeparator), CString(name.c_str()));
  popup_->SetItemData(item, static_cast<DWORD_PTR>(kFirmwareItemChosenFile));
  popup_->SetCurSel(item);
  lastSelection_ = item;
  lastChosenPath_ = path;
  filePath_ = path;
}

void UploadFirmwareDialog::OnOK() {
  if (!popup_) return;
  const auto data = static_cast<int32_t>(popup_->GetItemData(popup_->GetCurSel()));
  if (data >= 0) {
    KVTypeRef entry = KVArrayGetValueAtIndex(choices_.get(), data);
    std::string version = MemberText(entry, KVSTR("version"));
    // An entry without a version text leaves the dialog open and the earlier results unchanged.
    if (version.empty()) return;
    // A file chosen earlier may still be recorded; clearing its path tells the caller that a
    // version was picked.
    filePath_.clear();
    version_ = version;
    sourceVersion_ = MemberText(entry, KVSTR("sourceVersion"));
    EndDialog(IDOK);
  } else if (data == kFirmwareItemChosenFile && !filePath_.empty()) {
    version_.clear();
    sourceVersion_.clear();
    EndDialog(IDOK);
  }
}
