// The confirmations asked before an operation makes a station unavailable
// for a while. Each answers IDOK to go on or IDCANCEL; Cancel is the
// default. GUI thread only.
#pragma once

#include <cstdint>

// Users of the station's network services and shared disks will be cut
// off. While "warn-user-base-station-restart" is set it answers IDOK at once,
// unless Ctrl is held; its check box sets that preference.
int32_t WarnDiskUsersOfInterruption();

// What would lose the unsaved changes.
enum InterruptionKind : int32_t {
  kInterruptionRestart = 0,
  kInterruptionFirmwareUpdate = 1,
};
int32_t WarnUnsavedChangesBeforeInterruption(InterruptionKind kind);
