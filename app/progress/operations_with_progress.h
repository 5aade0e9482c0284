// Station operations run under a modal progress dialog, shared by the main
// window and the configuration windows. The owner window gets the
// operation's result messages; its handlers close the dialog and leave the
// result in the state given here, which the owner keeps as members.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

class BaseStationConfigWin;
class CSUWendock;
class ProgressDialog;

// The owner's record of its running operation.
struct OperationProgressState {
  ProgressDialog *&progress;  // the open dialog, null between operations
  int32_t &result;            // set by the owner's result handlers
  bool &running;              // an operation runs: the owner is not idle
  bool &writeWaiting;         // a write has not reported yet
};

// Writes the session under a progress dialog (kind 8) that the owner's
// handlers turn to restarting once the station took it; the write's error
// (a failed start is told here, a failed write by its handler), or 0.
int32_t WriteConfigurationWithProgress(CWnd *owner, BaseStationConfigWin *target,
                                       const OperationProgressState &state);

// Downloads that firmware into the cache under a progress dialog in percent
// mode: 0, the engine's error, kCanceledErr or kTimeoutErr;
// kNotInitializedErr without an update engine.
int32_t DownloadFirmwareWithProgress(CWnd *owner, CSUWendock *engine, int32_t productId, const std::string &version,
                                     const std::string &sourceVersion, const OperationProgressState &state);

// A firmware file, or a version of the catalogue or of the cache.
struct FirmwareChoice {
  std::string path;
  std::string version;
  std::string sourceVersion;
};
// The catalogue's (else the cache's) newest firmware for the session's
// station, or the user's choice in UploadFirmwareDialog; false when there is
// none or the user cancelled.
bool ChooseFirmwareToUpload(CWnd *owner, BaseStationConfigWin *session, CSUWendock *engine, bool fromCatalogue,
                            FirmwareChoice *choice);
// A chosen file is read later, under the upload's dialog (image left empty);
// a version is the cached image, downloaded first when the cache lacks it,
// verified. A failed download is told.
int32_t LoadFirmwareToUpload(CWnd *owner, BaseStationConfigWin *session, CSUWendock *engine,
                             const FirmwareChoice &choice, std::vector<uint8_t> *image,
                             const OperationProgressState &state);
// The upload under its progress dialog (percent mode for a station with
// afup); started again over the less secure login, once the user agreed,
// when the station offers only that. True when the station took the
// firmware and restarts with it.
bool RunFirmwareUpload(CWnd *owner, BaseStationConfigWin *session, const FirmwareChoice &choice,
                       std::vector<uint8_t> image, const OperationProgressState &state);
