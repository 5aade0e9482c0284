// The WPS mini assistant (setting code scMA): admits one wireless client by
// its PIN or the first client that tries, optionally for 24 hours only.
//   SCAC  how clients are allowed; for a PIN, starts a PIN session
//   WPIN  the client's PIN
//   WSta  authorizes the PIN or starts a first-come session, polls the
//         station's enrollee status and shows the outcome
// The settings dictionary is the request: "pin" (true, then the PIN text),
// "mac" (6 zero bytes, PIN sessions only) and "ttl" (86400 or -1).
//
// A session the sheet started is stopped when the sheet ends: by Finish
// (the station adds the client to its timed access list) or by Cancel
// (without that update). Exactly one page owns the open session at a time
// and only that page stops it. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "assistant/mini/mini_assistant_page.h"

constexpr UINT IDC_WPS_BY_PIN = 28944;
constexpr UINT IDC_WPS_FIRST_COME = 28945;
constexpr UINT IDC_WPS_DAY_PASS = 28946;
constexpr UINT IDC_WPS_PIN = 28947;
constexpr UINT IDC_WPS_CLIENT_NAME = 28948;
constexpr UINT IDC_WPS_CLIENT_MAC = 28949;

constexpr int32_t kWPSDayPassSeconds = 86400;

// The common part of the three pages: the session ownership.
class WPSMiniAssistantPage : public MiniAssistantPage {
 public:
  explicit WPSMiniAssistantPage(BaseStationConfigWin *session);
  void GetTitleKey(std::string *out) const override { *out = "WPS"; }
  // Cancel: the owner stops the session, without a window to notify and
  // without the access list update.
  void OnCancel() override;
  bool OwnsSession() const { return ownsSession_; }
  // This page owns the open session; the others of the sheet no longer do.
  void TakeSession();

 protected:
  void DropSession() { ownsSession_ = false; }
  // Starts (start true) or stops the session; 0 when the request went out.
  int32_t RequestWPS(bool start, bool skipAccessListUpdate, HWND notify);
  // Message 134 with the code.
  static void AlertFailure(int32_t err);

 private:
  bool ownsSession_ = false;
};

// SCAC: PIN or first come, and the day pass.
class WPSMiniAssistantClientTypePage : public WPSMiniAssistantPage {
 public:
  explicit WPSMiniAssistantClientTypePage(BaseStationConfigWin *session);
  bool BuildLayout() override;
  uint32_t GetPageCode() const override;
  uint32_t GetNextPageCode() const override;
  void UpdateButtons() override;
  LRESULT OnWizardNext() override;

 protected:
  LRESULT OnStarted(WPARAM, LPARAM);
  LRESULT OnStartFailed(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  bool ByPIN() const;
  bool waiting_ = false;  // a PIN session's start is under way
};

// WPIN: the client's 8-digit PIN, its checksum checked.
class WPSMiniAssistantPINPage : public WPSMiniAssistantPage {
 public:
  explicit WPSMiniAssistantPINPage(BaseStationConfigWin *session);
  bool BuildLayout() override;
  uint32_t GetPageCode() const override;
  uint32_t GetNextPageCode() const override;
  // Next once the field holds 8 digits with a valid checksum.
  void UpdateButtons() override;
  LRESULT OnWizardNext() override;
};

// WSta: the request sent, the status polled until the first client
// reports success or failure.
class WPSMiniAssistantStatusPage : public WPSMiniAssistantPage {
 public:
  static constexpr UINT_PTR kPollTimer = 4864;
  static constexpr UINT kPollMs = 500;

  explicit WPSMiniAssistantStatusPage(BaseStationConfigWin *session);
  bool BuildLayout() override;
  uint32_t GetPageCode() const override;
  void UpdateButtons() override {}
  // Stops the session and closes once the station answered.
  BOOL OnWizardFinish() override;
  void OnCancel() override;

  bool HasOutcome() const { return outcome_; }
  bool Polling() const { return polling_; }
  // Finish waits for the station to stop the session.
  bool StopPending() const { return stopping_; }

 protected:
  LRESULT OnStarted(WPARAM, LPARAM);
  LRESULT OnAuthorized(WPARAM, LPARAM);
  LRESULT OnFailed(WPARAM, LPARAM);
  LRESULT OnStopped(WPARAM, LPARAM);
  LRESULT OnStatus(WPARAM, LPARAM);
  LRESULT OnStatusFailed(WPARAM, LPARAM);
  void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  void SendRequest();
  void ShowValue(UINT id, const CString &text);
  // True when the status reported an outcome (which is then shown).
  bool Examine(KVTypeRef status);
  void ShowOutcome(const char *key);

  int32_t lastStatus_ = 0;
  bool finishing_ = false;
  bool stopping_ = false;  // Finish waits for the stop's answer
  bool polling_ = false;
  bool requested_ = false;  // the start or authorize request went out
  bool outcome_ = false;
};
