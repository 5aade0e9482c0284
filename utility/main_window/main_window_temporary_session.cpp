// The session of a command on a listed station that is not open in the
// window (Restart, Upload Firmware, Restore Default Settings).
#include <string>

#include "utility/main_window/wendock_utility_window.h"
#include "station/discovery/discovery.h"

namespace {

constexpr int kJoinWithQuestions = 0;

}  // namespace

// A station found by discovery can be reached already. Any other is known from the wireless scan
// or a similar source, so the computer joins its network first and the record that appears is
// selected in its place.
bool WendockUtilityWindow::AwaitSelectedJoiningFirst() {
  if (!selectedDevice) return false;
  SetAwaitedDevice(selectedDevice);
  if (selectedDevice->sourceFlags & kStationSourceDiscovery) return true;
  if (assistant.RejoinAndWaitForBaseStation(awaitedDevice, this, true, kJoinWithQuestions) != 0) return false;
  // The selection notification updates selectedDevice, and the guard in SelectDevice keeps it from
  // closing anything.
  SelectDevice(awaitedDevice);
  return selectedDevice != nullptr;
}

bool WendockUtilityWindow::OpenTemporarySession(bool readStation) {
  if (!AwaitSelectedJoiningFirst()) return false;
  if (readStation) {
    temporaryRead = true;
    const int32_t err = ReadDeviceConfiguration(selectedDevice, true);
    temporaryRead = false;
    // The read can return 0 and still have failed through a message, so operationResult and the
    // handle are tested as well.
    if (err == 0 && operationResult == 0 && session.GetHandle()) return true;
    CloseSessionAndRebuildList();
    return false;
  }
  if (assistant.LoadSessionFromBaseStation(selectedDevice, &session) != 0) return false;
  std::string stored;
  // A missing stored password is no failure here; RestartWithRetries asks for one if the station
  // refuses.
  if (assistant.GetStoredPassword(&session, stored) == 0) session.SetPassword(stored.c_str());
  return true;
}

void WendockUtilityWindow::CloseSessionAndRebuildList() {
  session.Close();
  RebuildDeviceList(true, true, true);
}
