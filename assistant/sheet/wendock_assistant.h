// WendockAssistant: the setup assistant's property sheet embedded in the
// main window. It owns the program's one BaseDiscovery and records itself as
// the program-wide assistant. Pages are known by four-character ids
// (Welc, Cong, PrbS, ...); only the welcome page and the summary of a read
// station exist yet, and this computer's wireless interface is not used: no
// wireless network is scanned or joined.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assistant/sheet/assistant_config_page.h"
#include "platform/ui/ui.h"

class BaseDiscovery;
class BaseStation;

constexpr UINT WM_WD_WLAN_CONNECTED = 1524;
constexpr UINT WM_WD_WLAN_CONNECT_FAILED = 1525;
constexpr UINT WM_WD_ASSISTANT_GO_NEXT = 2025;
constexpr UINT WM_WD_ASSISTANT_GO_BACK = 2026;
constexpr UINT WM_WD_CANCEL_ASSISTANT = 1128;

// This computer is not joined to a base station's wireless network.
constexpr int32_t kNotJoinedErr = 1168;
// How long WaitForBaseStation waits without a progress dialog.
constexpr uint32_t kWaitWithoutProgressMs = 3000;

// The welcome page: the selected station and what can be done with it.
class AssistantWelcomePage : public AssistantConfigPage {
 public:
  AssistantWelcomePage();
  // Shows the station with what can be done with it, such as its firmware
  // update; the page shows no station yet.
  void ShowBaseStation(BaseStation *station);
  // Installs the firmware update of the station shown: none is shown yet.
  void OnInstallVersion();
};

class BaseStationConfigWin;

// The summary of a read station: 'Reco' for a configured one, 'BaPW' (the
// password to set) for an unconfigured one. It shows the station's name.
class AssistantSummaryPage : public AssistantConfigPage {
 public:
  explicit AssistantSummaryPage(uint32_t pageId);
  // The station shown; borrowed, read when the page is shown.
  void SetSession(BaseStationConfigWin *session) { session_ = session; }
  BOOL OnSetActive() override;

 protected:
  BOOL OnInitDialog() override;

 private:
  void ShowStationName();
  BaseStationConfigWin *session_ = nullptr;
  CStatic name_;
};

class WendockAssistant : public CPropertySheet {
 public:
  WendockAssistant();
  ~WendockAssistant() override;

  // Chooses the wireless interface of this computer: none on this platform.
  void InitWirelessSupport();
  bool HasWirelessInterface() const { return hasWirelessInterface_; }
  // Every page removed, the welcome page shown.
  void StartOver();
  // The sheet's own Back, Next, Finish, Cancel and Help buttons.
  void ShowWizardButtons(bool show);
  bool wizardButtonsShown() const { return wizardButtonsShown_; }

  LRESULT OnGoNext(WPARAM wParam, LPARAM lParam);
  LRESULT OnGoBack(WPARAM wParam, LPARAM lParam);
  LRESULT OnCancelAssistant(WPARAM wParam, LPARAM lParam);
  // The connecting progress (none yet) is closed.
  LRESULT OnWlanConnected(WPARAM wParam, LPARAM lParam);
  LRESULT OnWlanConnectFailed(WPARAM wParam, LPARAM lParam);

  bool IsWelcomePageActive() const;
  bool IsCongratulationsPageActive() const;
  bool IsProblemSummaryPageActive() const;
  // The active page; null without a window or a page.
  AssistantConfigPage *ActiveAssistantPage() const;

  // Opens the help topic's page; else the help's start page, else the help
  // found next to the program; else message 176. False when nothing opened.
  bool ShowHelp(CWnd *owner, UINT topicId);

  BaseDiscovery *discovery() const { return discovery_.get(); }

  // The summary page of the read station; false (the assistant as it was)
  // without an open station.
  bool StartWithSession(BaseStationConfigWin *session);

  // ---- Stations and networks ----
  // Starts browsing unless doNotStart, then registers window for the
  // discovery messages of eventMask (kDiscoveryEvent* bits) about the
  // station with that radio MAC (all zero: every station).
  int32_t StartBrowsingForWindow(HWND window, const uint8_t macFilter[6], uint32_t eventMask, bool doNotStart);
  // No wireless network is scanned: no results, no stations.
  bool RefreshWirelessScan() { return false; }
  void ScanWirelessNetworks(bool showProgress, CWnd *parent);
  // Fills nothing; the caller deletes what it would hold.
  void ListScannedBaseStations(bool onlyFlagged, std::vector<BaseStation *> &out, const uint8_t *skipMAC);
  // kNotJoinedErr: this computer is never joined to a station's network.
  int32_t GetJoinedBaseStationMAC(uint8_t mac[6]);
  // Non-zero when this computer is ready to join the station's network:
  // never here.
  int JoinBaseStationNetwork(BaseStation *station);
  // Joining is not possible here: only waits for the station.
  int32_t RejoinAndWaitForBaseStation(BaseStation *station, CWnd *parent, bool showProgress, int joinOptions);
  // False: this computer never reaches a station over a wireless interface.
  bool ComputerWillRejoinNetwork(BaseStationConfigWin *session);
  // Called when a station is about to restart or be joined: discovery's
  // reports from now on end the next wait.
  void NoteStationAwaited();
  // Registers the main window for the station's reports, then waits under a
  // progress dialog (kind 2; 70 s for a given station) until discovery
  // reports the station (added or updated) since NoteStationAwaited, or
  // since the wait began when none was noted. 0 when found or timed out,
  // kCanceledErr when the user cancels, kParamErr without a main window, or
  // the error of reading the station's raMA. Without showProgress it waits
  // kWaitWithoutProgressMs and answers 0.
  int32_t WaitForBaseStation(BaseStation *station, CWnd *parent, bool showProgress);
  // A copy of the discovered station whose raMA or raM2 is mac, or null.
  std::unique_ptr<BaseStation> FindBaseStationByMAC(const uint8_t mac[6]);

  // ---- Passwords ----
  // The password remembered for the session's station, marked as tried;
  // kNotFoundErr when none is (or the MAC is all zero), kParamErr without a
  // session. out is left alone on failure.
  int32_t GetStoredPassword(BaseStationConfigWin *session, std::string &out);
  // Asks the user; kCanceledErr on Cancel. A ticked remember box stores the
  // password. forDocument words the prompt for a configuration file.
  int32_t PromptForPassword(BaseStationConfigWin *session, bool forDocument, std::string &out);
  // The remembered password the first time for a session, else asks.
  int32_t GetPasswordForSession(BaseStationConfigWin *session, bool forDocument, std::string &out);
  // The password to try after the station refused one: a remembered one is
  // forgotten and the factory password given; without one the user is
  // asked (kCanceledErr on Cancel).
  int32_t PasswordAfterRefusal(BaseStationConfigWin *session, std::string &out);

  // ---- Station commands ----
  // The listed station's password (the factory one when it has none),
  // addresses, name, MACs, product and version into the session.
  int32_t LoadSessionFromBaseStation(BaseStation *station, BaseStationConfigWin *session);
  // No wireless interface is used on this platform: false, and nothing to
  // delete.
  bool ComputerWillRejoinNetwork(BaseStationConfigWin *session) const;
  bool IsWirelessInterfaceName(const std::string &name) const;
  void DeleteWirelessProfile(const std::string &networkName);
  // Asks the user, then sends acRF asynchronously to owner; true when sent.
  // A station with shared disks (MSto) but no MaSt read: false, nothing asked.
  bool ConfirmAndResetToFactoryDefaults(BaseStationConfigWin *session, CWnd *owner);
  // Flashes the station's light through a second session: lebl sent to
  // owner (or the assistant), which hands the command messages back to
  // OnIdentifyCommandDone and OnCommandFailed. kNoCapabilityErr and message
  // 560 when the station cannot; kObjectErr without a session.
  int32_t IdentifyBaseStation(CWnd *owner, BaseStation *station);
  // After lebl: message 559, then lebs; after lebs the second session goes.
  LRESULT OnIdentifyCommandDone(WPARAM wParam, LPARAM code);
  // A refused password or the less secure login asks the user and sends the
  // command again; other errors are told (a cancel is not).
  LRESULT OnCommandFailed(WPARAM error, LPARAM code);
  BaseStationConfigWin *identifySession() const { return secondSession_.get(); }

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  bool ActivePageIs(uint32_t pageId) const;
  std::unique_ptr<BaseStationConfigWin> secondSession_;
  CWnd *identifyOwner_ = nullptr;
  std::unique_ptr<BaseDiscovery> discovery_;
  AssistantWelcomePage welcomePage_;
  AssistantSummaryPage configuredSummaryPage_;
  AssistantSummaryPage unconfiguredSummaryPage_;
  bool hasWirelessInterface_ = false;
  bool wizardButtonsShown_ = true;
  // The session whose remembered password was handed out last.
  const BaseStationConfigWin *storedPasswordTried_ = nullptr;
  // Clock time of NoteStationAwaited, taken (and cleared) by the next wait.
  uint64_t awaitedSince_ = 0;
};

// True when the station lists LEDI, or its product is known and flashes
// its light on request.
bool SupportsIdentify(BaseStation *station);

// The program-wide assistant, or null.
WendockAssistant *GetWendockAssistant();
