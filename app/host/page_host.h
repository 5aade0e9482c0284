// PageHost: what the assistant, its pages and a configuration window may ask
// of the window that holds them. The main window implements it and hands
// itself to the assistant and to each configuration window it makes; the
// pages reach it through their assistant, never through a global lookup, so
// nothing below the main window includes it.
//
// The host outlives what it holds. GUI thread only.
#pragma once

#include <cstdint>

#include "app/progress/operations_with_progress.h"
#include "platform/msg/msg_types.h"

class BaseStation;
class BaseStationConfigWin;
class CWnd;
class CSUWendock;
class ConfigDialog;

class PageHost {
 public:
  // The host's own window: owner of the dialogs a page opens, receiver of
  // discovery events and of commands.
  virtual CWnd *HostWindow() = 0;

  // ---- Pane buttons ----
  virtual int32_t SetPaneButton(UINT id, LPCWSTR title, bool show, bool enable) = 0;
  virtual int32_t SetGoBackButton(LPCWSTR title, bool show, bool enable) = 0;
  virtual int32_t SetContinueButton(LPCWSTR title, bool show, bool enable) = 0;
  // A non-empty title also shows the button.
  virtual int32_t SetMoreInfoButton(LPCWSTR title, bool show, bool enable) = 0;
  virtual void ShowManualSetupButton() = 0;

  // ---- The list of stations ----
  // Null when no entry is selected.
  virtual BaseStation *SelectedDevice() = 0;
  virtual int ListedDeviceCount() = 0;
  virtual BaseStation *FindListedDeviceByMAC(const uint8_t mac[6]) = 0;
  // Selects the station's item; its index or -1.
  virtual int SelectDevice(BaseStation *station) = 0;
  virtual BaseStation *FindDeviceNeedingAttention(bool select) = 0;
  virtual void Rescan(bool discoveryRunning = true, bool scanWireless = true) = 0;

  // ---- What the host shows ----
  virtual void SetSummaryMode(bool summary) = 0;
  virtual void ReturnToDeviceList() = 0;
  virtual void OnGoBack() = 0;
  virtual void OpenSelectedDeviceInAssistant(bool fromManual) = 0;
  virtual void OpenSelectedDeviceManually(bool fromSummary, bool keep) = 0;
  virtual void OnShowDrives() = 0;
  virtual void ShowNubimeshSettings() = 0;
  // False when the user kept the program open.
  virtual bool QuitIfConfirmed() = 0;

  // ---- The open station ----
  // The session of the station open in the host.
  virtual BaseStationConfigWin *OpenSession() = 0;
  // Null until the host made its update engine.
  virtual CSUWendock *UpdateEngine() = 0;
  virtual OperationProgressState OperationState() = 0;
  // The write's error (told), or 0.
  virtual int32_t WriteConfiguration(BaseStationConfigWin *target) = 0;
  // True when the reset went out to the station.
  virtual bool RestoreFactoryDefaults() = 0;
  // The user chose, during a read, to update the firmware rather than log
  // in the less secure way: the upload follows the read.
  virtual void ChooseUploadAfterRead() = 0;
  virtual void UploadIfChosenDuringRead() = 0;

  // ---- Configuration windows ----
  // Called by a closing configuration window.
  virtual void RemoveConfigDialog(ConfigDialog *dialog) = 0;

 protected:
  ~PageHost() = default;
};
