// Archive copies and exports of the open station's configuration. They run on
// whichever thread holds the session: a worker after a write, or the GUI
// thread.
#include <cstdlib>
#include <memory>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "core/text/text_hex.h"
#include "station/session/base_station_config_win.h"
#include "station/files/saved_configurations.h"
#include "station/common/station_errors.h"

using four_char_codes::C;

// Writes the open station's exported configuration into folder, under a name made from its station
// name and MAC address. An error at any step returns before a file is written.
int32_t BaseStationConfigWin::ExportConfigurationToFolder(const char *folder) {
  if (handle_ == nullptr) return kBadArgumentErr;
  if (folder == nullptr || folder[0] == '\0') return kParamErr;
  uint8_t *bytes = nullptr;
  size_t size = 0;
  int32_t err = BaseStationHandle_ExportConfiguration(handle_, &bytes, &size);
  if (err != 0) return err;
  // The export buffer must be released with free; the owner does so on every return below.
  std::unique_ptr<uint8_t, decltype(&free)> owned(bytes, free);
  // An empty export counts as success, but no file is written.
  if (size == 0) return 0;

  BaseStation *station = BaseStationHandle_GetBaseStation(handle_);
  std::string stationName, macText;
  err = station->GetStringProperty(C("syNm"), &stationName, kModeCurrent);
  if (err != 0) return err;
  err = station->GetStringProperty(C("raMA"), &macText, kModeCurrent);
  if (err != 0) return err;
  uint8_t mac[6];
  // The address text must parse into exactly six bytes, since the file name is built from the
  // binary form.
  err = TextToMACAddress(macText.c_str(), macText.size(), sizeof mac, mac);
  if (err != 0) return err;
  return WriteConfigurationFile(folder, ConfigurationFileName(stationName, mac), bytes, size);
}

int32_t BaseStationConfigWin::SaveExportCopy() {
  return ExportConfigurationToFolder(ConfigurationFolderPath().c_str());
}
