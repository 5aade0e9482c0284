// The installed firmware source and the session's firmware currency check.
#include "station/session/firmware_source.h"

#include <atomic>

#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "core/text/text_numbers.h"
#include "station/session/base_station_config_win.h"

using four_char_codes::C;

namespace {

// Atomic, so it can be set and read from different threads. The pointer is borrowed; nothing here
// deletes the source.
std::atomic<FirmwareSource *> gFirmwareSource{nullptr};

// An empty text gives 0, the lowest number, so it never ranks above another source version.
uint32_t ParseDecimalVersion(const std::string &text) {
  return text.empty() ? 0 : TextToVersion(text.c_str(), text.size());
}

}  // namespace

void SetFirmwareSource(FirmwareSource *source) { gFirmwareSource = source; }

FirmwareSource *GetFirmwareSource() { return gFirmwareSource; }

// The upper 24 bits decide first. In the low byte, subtracting 1 wraps 0 to 255, so 0 ranks above
// every other value: 0x07040100 is newer than 0x07040180, as 255 > 127.
bool IsNewerNumVersion(uint32_t candidate, uint32_t current) {
  if ((candidate >> 8) != (current >> 8)) return (candidate >> 8) > (current >> 8);
  return static_cast<uint8_t>(candidate - 1) > static_cast<uint8_t>(current - 1);
}

// Asks the catalogue first unless cacheOnly is set, and falls back to the cached firmware when
// that fails.
int32_t BaseStationConfigWin::CheckFirmwareUpdate(bool *available, bool cacheOnly, std::string *versionText) {
  if (available == nullptr) return kParamErr;
  *available = false;
  FirmwareSource *source = GetFirmwareSource();
  if (source == nullptr) return kNotInitializedErr;
  std::string newVersion;
  std::string newSource;
  bool fromCatalogue = !cacheOnly && source->GetNewestFirmwareVersion(productId_, &newVersion, &newSource) == 0;
  int32_t err = 0;
  if (!fromCatalogue) {
    // Removes whatever the failed catalogue call may have left.
    newVersion.clear();
    newSource.clear();
    err = source->FindNewestCachedFirmware(productId_, &newVersion, &newSource);
    if (err != 0) return err;
  }
  // No known version is a success with *available false.
  if (newVersion.empty()) return 0;
  uint32_t newNum = 0;
  err = TextToNumVersion(newVersion.c_str(), newVersion.size(), &newNum);
  if (err != 0) return err;
  uint32_t newSourceNum = ParseDecimalVersion(newSource);

  std::string stationVersion = firmwareVersion_;
  std::string stationSource;
  if (handle_ != nullptr) {
    handle_->model->GetStringProperty(C("syVs"), &stationVersion, kModeCurrent);
    handle_->model->GetStringProperty(C("srcv"), &stationSource, kModeCurrent);
  }
  uint32_t stationNum = 0;
  err = TextToNumVersion(stationVersion.c_str(), stationVersion.size(), &stationNum);
  if (err != 0) return err;
  uint32_t stationSourceNum = ParseDecimalVersion(stationSource);

  *available = stationSourceNum < newSourceNum || IsNewerNumVersion(newNum, stationNum);
  // *versionText is written only when an update is available.
  if (*available && versionText != nullptr) *versionText = newVersion;
  return 0;
}
