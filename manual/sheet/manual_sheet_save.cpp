// The sheet's Save Configuration File: the station's configuration with
// the pending edits, written whole or not at all.
#include <string>

#include "app/alerts/alerts.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_data.h"
#include "core/kv/kv_owned.h"
#include "core/text/text_names.h"
#include "manual/sheet/config_file_dialog.h"
#include "manual/sheet/manual_config_sheet.h"
#include "platform/files/whole_file.h"
#include "station/handle/base_station_handle.h"
#include "station/handle/prepare_upload.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr UINT kConfigFileFilter = 145;
constexpr UINT kConfigFileExtension = 146;
constexpr UINT kNamedConfigFile = 147;
constexpr UINT kUntitledConfigFile = 184;
constexpr UINT kConfigFileWriteError = 148;

// The station's name without the characters a file name cannot hold.
CString ProposedFileName(const std::string &name) {
  const std::string stationName = NameForFileName(name);
  CString fileName;
  if (stationName.empty()) {
    fileName.LoadString(kUntitledConfigFile);
  } else {
    CString format;
    format.LoadString(kNamedConfigFile);
    fileName = format;
    fileName.Replace(u"%s", CString(stationName.c_str()));
  }
  return fileName;
}

}  // namespace

void ManualConfigSheet::OnSaveConfigurationFile() {
  if (session_ == nullptr || session_->GetHandle() == nullptr) return;
  // What the pages show goes into the file; a page that cannot store its
  // edits stops the save rather than leave them out.
  if (GetSafeHwnd() && !CommitAllPages()) return;
  std::string stationName;
  if (session_->GetString(C("syNm"), stationName, 0) != 0) {
    AlertById(kConfigFileWriteError, 0, false);
    return;
  }
  CString extension, filter;
  extension.LoadString(kConfigFileExtension);
  filter.LoadString(kConfigFileFilter);
  const CString fileName = ProposedFileName(stationName);
  ConfigFileDialog dialog(FALSE, extension, fileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLESIZING,
                          filter, nullptr, 0, session_);
  if (dialog.DoModal() != IDOK) return;

  // The box alone decides: the file's format is the same under any name.
  KVDataRef data = nullptr;
  const int32_t err = session_->GetHandle()->model->ExportConfigurationXML(&data, kModeCurrent,
                                                                           dialog.encryptPasswords != 0,
                                                                           UploadTime_Now());
  KVOwned owned(data);
  if (err != 0 || data == nullptr ||
      ReplaceWholeFile(dialog.GetPathName().ToUtf8().c_str(), KVDataGetBytePtr(data),
                       static_cast<size_t>(KVDataGetLength(data))) != 0) {
    AlertById(kConfigFileWriteError, 0, false);
  }
}
