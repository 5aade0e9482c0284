// Where the session controller learns the newest firmware of a product: the
// software-update engine installs one source at start-up. Without one, the
// firmware check answers kNotInitializedErr.
#pragma once

#include <cstdint>
#include <string>

class FirmwareSource {
 public:
  virtual ~FirmwareSource() = default;
  // The newest firmware version text and source version text (may be empty)
  // of the product in the update catalogue; 0 or an error.
  virtual int32_t GetNewestFirmwareVersion(int32_t productId, std::string *version, std::string *sourceVersion) = 0;
  // The same from the newest firmware image already downloaded.
  virtual int32_t FindNewestCachedFirmware(int32_t productId, std::string *version, std::string *sourceVersion) = 0;
};

// Process-wide; set and cleared on the GUI thread, the source outlives its
// use. Null removes it.
void SetFirmwareSource(FirmwareSource *source);
FirmwareSource *GetFirmwareSource();

// True when the NumVersion candidate is above current: the upper 24 bits
// first, then the build bytes each decreased by 1 modulo 256, so that a final
// build 0 ranks above every numbered build.
bool IsNewerNumVersion(uint32_t candidate, uint32_t current);
