// UploadFirmwareDialog: chooses the firmware to upload to the station of a
// session (template 543): one of the versions the update catalogue and the
// firmware cache offer for its product, or a firmware file of that product
// ("Other..."). It only chooses; the caller loads and uploads the result.
//
// The session and the update engine are borrowed and must outlive the
// dialog. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/layout/layout_manager.h"
#include "core/kv/kv_owned.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/ui/ui_dialog.h"

class BaseStationConfigWin;
class CSUWendock;

constexpr UINT IDC_UPLOAD_FIRMWARE_ICON = 1483;
constexpr UINT IDC_FIRMWARE_VERSION_POPUP = 28970;
// Item data of the popup besides the index of a firmware choice.
constexpr int32_t kFirmwareItemChosenFile = -3;
constexpr int32_t kFirmwareItemSeparator = -2;
constexpr int32_t kFirmwareItemOther = -1;
// The separator line's text.
constexpr UINT IDS_FIRMWARE_SEPARATOR = 228;

class UploadFirmwareDialog : public CDialog {
 public:
  // engine may be null: then only the cached images are offered.
  UploadFirmwareDialog(BaseStationConfigWin *session, CSUWendock *engine, CWnd *parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // After OK: the chosen file's path (the versions are then empty), or the
  // chosen entry's version and source version (empty when it has none).
  const std::string &FilePath() const { return filePath_; }
  const std::string &Version() const { return version_; }
  const std::string &SourceVersion() const { return sourceVersion_; }

 protected:
  void OnVersionSelected();
  DECLARE_MESSAGE_MAP()

 private:
  void FillPopup();
  // The file chooser, then the chosen file as the current item when it is
  // firmware of the session's product.
  void ChooseOtherFile();
  void ShowChosenFile(const std::string &path);
  int FindItem(int32_t data) const;
  void EnableOK();
  void FitButtonsToLayout();

  BaseStationConfigWin *session_;
  CSUWendock *engine_;
  WDLayoutManager layout_;
  CComboBox *popup_ = nullptr;  // owned by layout_
  int lastSelection_ = -1;
  KVOwned choices_;
  std::string filePath_;
  std::string version_;
  std::string sourceVersion_;
  std::string lastChosenPath_;
};
