/*
 * Extends the common save dialog with a check box and an explaining text, both created as children
 * of GetParent(), the visible dialog, and owned here. OnInitDialog places them under the file-type
 * box and makes the window taller to fit. A click travels from the visible dialog back to the box
 * and on to OnEncryptClicked, which swaps the text. The choice is copied to encryptPasswords while
 * the box still has a window, so the caller can read it after DoModal.
 */
#include "manual/sheet/config_file_dialog.h"

#include <string>

#include "app/controls/control_access.h"
#include "app/controls/text_measure.h"
#include "app/display/product_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"

namespace {

constexpr int32_t kBoxBelowCombo = 8;
constexpr int32_t kTextBelowBox = 4;
constexpr int32_t kBottomMargin = 20;

// The check box lives in the visible dialog, which hands its clicks back
// to the box.
class EncryptBox : public CButton {
 public:
  explicit EncryptBox(ConfigFileDialog *owner) : owner_(owner) {}

 protected:
  void OnClicked() { owner_->OnEncryptClicked(); }
  DECLARE_MESSAGE_MAP()

 private:
  // Not owned; the owner holds this box in encryptCheckbox_ and so outlives it.
  ConfigFileDialog *owner_;
};

BEGIN_MESSAGE_MAP(EncryptBox, CButton)
  ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

}  // namespace

ConfigFileDialog::ConfigFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension, LPCWSTR fileName, DWORD flags,
                                   LPCWSTR filter, CWnd *parent, DWORD size, BaseStationConfigWin *session)
    : CFileDialog(openFileDialog, defaultExtension, fileName, flags, filter, parent, size), session_(session) {}

ConfigFileDialog::~ConfigFileDialog() = default;

CString ConfigFileDialog::DescriptionText(bool encrypted) const {
  if (!encrypted) return LocalizedText(kGeneralTextsTable, "SaveSecuritySettingsNotEncrypted");
  std::string text;
  LocalizedStringWithProductName(session_, kGeneralTextsTable, CString("SaveSecuritySettingsDescription"), &text);
  return CString(text.c_str());
}

BOOL ConfigFileDialog::OnInitDialog() {
  CFileDialog::OnInitDialog();
  CWnd *parent = GetParent();
  CWnd *combo = parent ? parent->GetDlgItem(kFileTypeComboId) : nullptr;
  // Without the file-type box there is no place to measure from: the dialog works on with no check
  // box and encryptPasswords stays 1.
  if (combo == nullptr) return TRUE;
  CFont *font = parent->GetFont();

  CRect place = ControlRectInParent(combo);
  // The box takes the combo's size, one height and 8 lower: a combo from 200 to 224 puts it at 232
  // to 256.
  place.OffsetRect(0, place.Height() + kBoxBelowCombo);
  auto box = std::make_unique<EncryptBox>(this);
  if (!box->Create(LocalizedText(kGeneralTextsTable, "SaveSecuritySettings"),
                   BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP | WS_CHILD | WS_VISIBLE, place, parent,
                   IDC_ENCRYPT_PASSWORDS_BOX)) {
    // The member is still null here, which ReadEncryptBox and OnEncryptClicked both test for.
    return TRUE;
  }
  box->SetFont(font);
  // SetCheck sends no click, so the text below is made for the checked state directly.
  box->SetCheck(BST_CHECKED);
  encryptCheckbox_ = std::move(box);

  const CString description = DescriptionText(true);
  const int32_t height = MeasureTextHeight(encryptCheckbox_.get(), description, place.Width());
  CRect textPlace(place.left, place.bottom, place.right, place.bottom + height + kTextBelowBox);
  auto text = std::make_unique<CStatic>();
  if (!text->Create(description, WS_CHILD | WS_VISIBLE, textPlace, parent, IDC_ENCRYPT_PASSWORDS_TEXT)) return TRUE;
  text->SetFont(font);
  descriptionText_ = std::move(text);

  CRect client;
  parent->GetClientRect(&client);
  CRect frame;
  parent->GetWindowRect(&frame);
  // The client area starts at 0, so its bottom is its height. With the text ending at 330 and a
  // client height of 310, grow is 330 + 20 - 310 = 40, and the outer height rises by the same 40.
  const int32_t grow = textPlace.bottom + kBottomMargin - client.bottom;
  parent->SetWindowPos(nullptr, 0, 0, frame.Width(), frame.Height() + grow, SWP_NOMOVE | SWP_NOZORDER);
  return TRUE;
}

void ConfigFileDialog::ReadEncryptBox() {
  // Once the window is gone the value read last stays.
  if (encryptCheckbox_ && encryptCheckbox_->m_hWnd) encryptPasswords = encryptCheckbox_->GetCheck() == BST_CHECKED;
}

BOOL ConfigFileDialog::OnFileNameOK() {
  ReadEncryptBox();
  // FALSE accepts the name; any other value would keep the dialog open.
  return FALSE;
}

void ConfigFileDialog::OnOK() {
  ReadEncryptBox();
  CFileDialog::OnOK();
}

void ConfigFileDialog::OnEncryptClicked() {
  if (!encryptCheckbox_ || !descriptionText_) return;
  // An automatic check box has already toggled when its click arrives, so GetCheck gives the new
  // state.
  descriptionText_->SetWindowText(DescriptionText(encryptCheckbox_->GetCheck() == BST_CHECKED));
}
