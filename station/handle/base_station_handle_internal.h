// Checks and session arguments shared by the files of the handle.
#pragma once

#include "station/handle/base_station_handle.h"

namespace base_station_handle {

// A live handle with its model.
inline bool Valid(const BaseStationHandle *handle) {
  return handle != nullptr && handle->magic == kBaseStationHandleMagic && handle->model != nullptr;
}

inline const char *Address(const BaseStationHandle *handle) { return handle->model->AddressText().c_str(); }
inline const char *Password(const BaseStationHandle *handle) { return handle->model->sessionPassword.c_str(); }

}  // namespace base_station_handle
