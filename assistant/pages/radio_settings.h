// What the assistant's closing and problem pages read of the radios: the
// key path of a setting on every radio, and the values of bsNM and of the
// security modes that they tell apart.
#pragma once

#include <cstdint>
#include <string>

#include "station/handle/base_station_handle.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"

// bsNM, the radios' network mode.
constexpr int32_t kRadioModeCreate = 0;
constexpr int32_t kRadioModeOff = 3;
constexpr int32_t kRadioModeWDS = 10;

// The code's key path on every radio ("WiFi.radios.[*].<code>").
inline std::string AnyRadioPath(uint32_t code) {
  return MakeRadioKeyPath(kEveryRadio, code);
}

// The code's key path on the station's 2.4 GHz radio.
inline std::string Radio24Path(BaseStationConfigWin *session, uint32_t code) {
  std::string path;
  MakeRadioKeyPath(&path, BaseStationHandle_Get2GHzRadioIndex(session->GetHandle()), code);
  return path;
}
