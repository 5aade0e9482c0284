// The session's own changes, made by a window on the station's behalf (a
// value the station set by itself, mirrored among the changes): while one
// of these is alive, what the session's setters change is the program's
// own, not the user's (ProgramChangeScope of the model). GUI thread.
#pragma once

#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"

class SessionProgramChanges {
 public:
  explicit SessionProgramChanges(BaseStationConfigWin *session)
      : scope_(session != nullptr ? BaseStationHandle_GetBaseStation(session->GetHandle()) : nullptr) {}

 private:
  ProgramChangeScope scope_;
};
