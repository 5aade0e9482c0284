// Checks and session arguments shared by the files of the handle.
#pragma once

#include "station/handle/base_station_handle.h"

namespace base_station_handle {

// A live handle with its model.
inline bool Valid(const BaseStationHandle *handle) {
  return handle != nullptr && handle->magic == kBaseStationHandleMagic && handle->model != nullptr;
}

// Sets the session's login options for its next open from the model's
// current product id and the handle's consent; false for a handle that
// cannot reach a station (invalid or without session). Every operation that
// may open the session calls it first.
bool PrepareLogin(BaseStationHandle *handle);

// The login options for the station as the model knows it now.
uint32_t LoginOptions(BaseStationHandle *handle, uint32_t options);

inline const char *Address(const BaseStationHandle *handle) { return handle->model->AddressText().c_str(); }
inline const char *Password(const BaseStationHandle *handle) { return handle->model->sessionPassword.c_str(); }

}  // namespace base_station_handle
