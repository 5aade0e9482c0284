// WendockAssistant: the setup assistant's property sheet embedded in the
// main window. It owns the program's one BaseDiscovery and records itself as
// the program-wide assistant. Pages are known by four-character ids
// (Welc, Cong, PrbS, ...). The controller walks a flow of pages: each page
// names the next one, the sheet's page list is the way back, and a few ids
// name an action instead of a page. It keeps the device's problem list and
// the reconfigure categories. It is also the program's front to this
// computer's wireless interface: the WLAN client, else the Wireless Zero
// Configuration client, the networks of the last scan (scan records it
// owns), and joining a station's network. Tests may answer the questions of
// WirelessAnswers in its place.
//
// GUI thread only. Pages are heap objects that the sheet's removal frees.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assistant/sheet/assistant_config_page.h"
#include "assistant/wireless/wlan_messages.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_object.h"
#include "platform/ui/ui.h"

class BaseDiscovery;
class PageHost;
class BaseStation;
class ProgressDialog;
class WirelessAnswers;
class WendockAssistant;
class WLANClient;
class WZCClient;
struct IP_ADAPTER_ADDRESSES;
struct VisibleNetwork;
struct WZCNetworkSettings;

constexpr UINT WM_WD_ASSISTANT_GO_NEXT = 2025;
constexpr UINT WM_WD_ASSISTANT_GO_BACK = 2026;
constexpr UINT WM_WD_CANCEL_ASSISTANT = 1128;

// This computer is not joined to a base station's wireless network.
constexpr int32_t kNotJoinedErr = 1168;
// This computer has no wireless interface.
constexpr int32_t kNoWirelessInterfaceErr = -6729;
// No wireless interface has zero configuration enabled; a rejoin counts it as
// success.
constexpr int32_t kWirelessServiceDisabledErr = 1058;
// The user cancelled or left empty the password of a zero-configuration join.
constexpr int32_t kNetworkPasswordCancelledErr = 86;
// The scan record's syFl bit of an unconfigured station.
constexpr int32_t kUnconfiguredFlag = 0x40;

// Whether the session's station shares a USB printer: it can, and one is
// plugged in and named.
bool SharesUSBPrinter(BaseStationConfigWin *session);
// The adapter of that interface name, copied into out: kParamErr for an
// empty name or no out, kNotFoundErr when none has it, or the lookup's error.
int32_t FindAdapterByName(const std::string &name, IP_ADAPTER_ADDRESSES *out);
// A new scan record (the caller owns it) from a WLAN network dictionary:
// kParamErr without either, else the error of a missing raNm, raMA, raMd or
// raWM; raEA, syWD and syFl are taken when present.
int32_t ScanRecordFromDictionary(KVTypeRef dictionary, std::unique_ptr<BaseStation> *out);
// A new dictionary (the caller releases it) of the record's network
// settings for a WLAN profile and join: kParamErr without out or record,
// the error of reading raNm, else of looking up syFl (0 when present).
int32_t BuildNetworkSettings(BaseStation *record, KVTypeRef *out);
// Asks whether to leave the current network; true for OK.
bool SwitchNetworksPrompt();
// How long WaitForBaseStation waits without a progress dialog.
constexpr uint32_t kWaitWithoutProgressMs = 3000;

class BaseStationConfigWin;

// Makes the page of an id (a new object), or runs the action of a pseudo id
// and gives null. Registered in the assistant's page table.
using AssistantPageMaker = AssistantConfigPage *(*)(WendockAssistant &assistant, uint32_t pageId);

// Resolution states of a listed problem.
enum ProblemResolution : int32_t {
  kProblemOpen = 0,
  kProblemIgnored = 1,  // also listed in the station's syIg
  kProblemConfigChanged = 2,
  kProblemResolved = 3,
  kProblemSkipped = 4,
};

// The roles the device can take in a network (networkRole).
enum NetworkRole : int32_t {
  kRoleCreate = 1,
  kRoleJoin = 2,
  kRoleReplace = 3,
  kRoleExtendWired = 4,
  kRoleAdditional = 5,
  kRoleExtend = 6,
  kRoleWDS = 7,
  kRoleWirelessOff = 8,
};

// What ended a write or a firmware update in failure (CngF).
enum class CompletionFailure {
  kNone,
  kNotWritten,          // the write did not happen (or nothing to write)
  kNotFound,            // the station did not come back after the write
  kNotRead,             // it came back but could not be read
  kFirmwareNotUpdated,  // the firmware update failed
};

// A firmware update whose station cannot be read afterwards: the station
// is taken for lost, as after a closed connection.
constexpr int32_t kFirmwareNotUpdatedErr = kConnectionClosedErr;

// What the congratulations page tells (completionKind).
constexpr int32_t kCompletionSetUp = 1;
constexpr int32_t kCompletionFirmwareUpdate = 2;

class WendockAssistant : public CPropertySheet {
 public:
  WendockAssistant();
  ~WendockAssistant() override;

  // The window that holds the assistant, handed to each page it adds; set
  // by that window when it makes the assistant. Null: no host.
  PageHost *host = nullptr;

  // ---- This computer's wireless interface (once, by the main window) ----
  // The WLAN client when its service answers, else the zero-configuration
  // client's interface; then ReadComputerWirelessMAC.
  void InitWirelessSupport();
  // InitWirelessSupport left to the first question about this computer's
  // wireless (every call of this group, the scans and the joins), so that a
  // window need not wait for the wireless services before it is shown.
  void DeferWirelessSupport() { wirelessSupportDeferred_ = true; }
  // The interface's hardware address into computerWirelessMAC:
  // kNoWirelessInterfaceErr without an interface name, kSizeErr when it is
  // not 6 bytes long, else FindAdapterByName's error.
  int32_t ReadComputerWirelessMAC();
  // WLAN: the client found an interface; zero configuration: its
  // interface search does not answer kWirelessServiceDisabledErr.
  bool HasWirelessInterface() const;
  bool IsWZCClientLoaded() const;
  bool usingWlanApi() const {
    EnsureWirelessSupport();
    return usingWlanApi_;
  }
  bool usingWzc() const {
    EnsureWirelessSupport();
    return usingWzc_;
  }
  const std::string &wirelessInterfaceName() const {
    EnsureWirelessSupport();
    return wirelessInterfaceName_;
  }
  // WLAN: a profile of that name is stored; zero configuration: true.
  bool HasWirelessProfile(const std::string &networkName);
  // The zero-configuration calls asked again while they answer ERROR_RETRY
  // (1237) and retries remain, ms apart; the last answer.
  DWORD FindVisibleNetworkWithRetry(const CString &ssid, int retries, DWORD ms, WZCNetworkSettings **settings);
  DWORD AddPreferredNetworkWithRetry(const CString &ssid, int retries, DWORD ms, const WZCNetworkSettings &settings);

  // ---- Flow ----
  // Every page removed, what the last run kept forgotten (ForgetStation),
  // the welcome page shown.
  void StartOver();
  // Forgets what a run kept for its station (modes, problems, categories,
  // choices, saved settings, the completion), so that the next station
  // starts from nothing.
  void ForgetStation();
  // The sheet's own Back, Next, Finish, Cancel and Help buttons; shown ones
  // end 12 pixels above the sheet's bottom.
  void ShowWizardButtons(bool show);
  bool wizardButtonsShown() const { return wizardButtonsShown_; }
  // The first page for the read station: the first problem's, else BaPW
  // (unconfigured), else Reco. requireSecureLogin follows the session's. False, with the pane as it was, when bsIC,
  // ctim, bsPU or bsPP cannot be read or no page could be shown.
  bool StartWithSession(BaseStationConfigWin *session);
  // The active page validates and names the next page, which is shown.
  LRESULT OnGoNext(WPARAM wParam, LPARAM lParam);
  // The active page is removed and the one before it shown again.
  LRESULT OnGoBack(WPARAM wParam, LPARAM lParam);
  // StartOver, the sheet's buttons hidden.
  LRESULT OnCancelAssistant(WPARAM wParam, LPARAM lParam);
  // Shows the page of id (added unless the sheet holds it), or runs the
  // action of a pseudo id; null when no page is shown.
  AssistantConfigPage *CreatePage(uint32_t id);
  // Only assistant pages are added; each once to history.
  void AddPage(CPropertyPage *page);
  // Takes the page out of the sheet and history and frees it.
  void RemovePage(CPropertyPage *page);
  AssistantConfigPage *FindPageById(uint32_t id) const;
  // Removes every page; each is freed (by its window's end, or at once when
  // it never had one).
  void RemoveAllPages();
  // Enters reconfigure mode with the categories of the device; the page of
  // the first (BaPW).
  uint32_t BeginReconfigure();
  void AddCategory(int category);
  void RemoveCategory(int category);
  uint32_t CategoryPageId(int category) const;
  // Keeps its own reference; the old settings are released.
  void SetSavedSettings(KVTypeRef settings);
  // The active page's More Info: its explanation, or its own handling.
  void ShowMoreInfo();
  // Registers window for discovery's messages about the station with that
  // radio MAC and starts discovery; RemoveDiscoveryObserver undoes it (all:
  // every registration of the window).
  void AddDiscoveryObserver(HWND window, const uint8_t macFilter[6], uint32_t eventMask);
  void RemoveDiscoveryObserver(HWND window, const uint8_t macFilter[6], bool all);

  // The page table: makers by page id. A later registration of an id
  // replaces the earlier one; null removes it.
  static void RegisterPageMaker(uint32_t id, AssistantPageMaker maker);

  // ---- Problems ----
  // Builds the list when the device reports status; true when the problem
  // flow is entered (problems listed and the device is configured).
  bool UpdateProblemState();
  void BuildProblemList();
  // The next problem's page, or PrbS after the last.
  uint32_t NextProblemPage();
  uint32_t ProblemPageId(int32_t index) const;
  // 0 when it cannot be read.
  uint32_t CurrentProblemCode() const;
  int32_t GetProblemResolution(uint32_t code);
  void SetProblemResolution(int32_t state, uint32_t code);
  static bool IsProblemIgnored(BaseStationConfigWin *session, uint32_t code);
  // Continue on a problem's page: true when the page may go on.
  bool ConfirmProblemHandled(uint32_t code, bool checkEdits);
  // Asks what to do with the open problem; true when the page may go on.
  bool UnresolvedProblemPrompt(uint32_t code);
  // The problem's title ("Problem n of m: text"); true when the code is
  // unknown. Nothing without a session or for code 0.
  bool ProblemTitle(uint32_t code, std::string *title);
  // "Problem n of m: problemText" for the shown problem.
  CString ProblemCountTitle(const CString &problemText) const;

  // ---- Messages ----
  // A read of the session ended: the progress closes and the flow goes on
  // by currentId.
  LRESULT OnConfigReadDone(WPARAM wParam, LPARAM lParam);
  // A read of session (of secondSession for WDSM and DWSM) failed; lParam:
  // the ReadRetryInfo, deleted here. A refused password and the less
  // secure login are asked about and the read started again; anything else
  // ends it (told unless cancelled), the progress closed, in lastError.
  LRESULT OnConfigReadFailed(WPARAM wParam, LPARAM lParam);
  // The connecting progress is closed.
  LRESULT OnWlanConnected(WPARAM wParam, LPARAM lParam);
  LRESULT OnWlanConnectFailed(WPARAM wParam, LPARAM lParam);
  // WM_COMMAND ID_PROGRESS_CLOSE, _PAUSE or _RESTART posted to progress when
  // it has a window.
  void CloseProgress();
  void PauseProgress();
  void RestartProgress();

  bool IsWelcomePageActive() const;
  bool IsCongratulationsPageActive() const;
  bool IsProblemSummaryPageActive() const;
  // The active page; null without a window or a page.
  AssistantConfigPage *ActiveAssistantPage() const;

  // Opens the help topic's page; else the help's start page, else the help
  // found next to the program; else message 176. False when nothing opened.
  bool ShowHelp(CWnd *owner, UINT topicId);

  BaseDiscovery *discovery() const { return discovery_.get(); }

  // ---- State the pages share ----
  BaseStationConfigWin *session = nullptr;  // not owned
  ProgressDialog *progress = nullptr;       // of the running operation, not owned
  KVTypeRef savedSettings = nullptr;        // owned
  int32_t lastError = 0;
  int32_t problemIndex = -1;
  bool problemMode = false;
  bool reconfigureMode = false;
  // Copies of the device's problems, each with PROBLEM_RESOLUTION_KEY; owned.
  KVTypeRef problemList = nullptr;
  int32_t internetKind = 4;
  bool wdsBridging = false;
  bool extending = false;
  bool choiceFlag = false;
  std::string choiceNetworkName;
  int32_t networkRole = kRoleCreate;
  // The radio last chosen on a network choice page; never reset.
  int32_t networkChoiceId = 0;
  int32_t previousNetworkRole = 0;
  std::vector<int> categories;
  int32_t categoryIndex = 0;
  // changeChosen of reconfigure pages left with Go Back, by page id.
  std::map<uint32_t, bool> changeChoices;
  bool requireSecureLogin = true;
  int32_t completionKind = kCompletionSetUp;
  // The sheet's pages in the order they were added; not owning.
  std::vector<AssistantConfigPage *> history;
  uint32_t currentId = 0;
  bool updatingFirmware = false;
  // Why the last Writ or firmware update ended in failure.
  CompletionFailure completionFailure = CompletionFailure::kNone;
  // The settings the user changed that the read after the last Writ showed
  // the station did not keep.
  std::vector<uint32_t> settingsNotKept;

  // ---- Stations and networks ----
  // Starts browsing unless doNotStart, then registers window for the
  // discovery messages of eventMask (kDiscoveryEvent* bits) about the
  // station with that radio MAC (all zero: every station).
  int32_t StartBrowsingForWindow(HWND window, const uint8_t macFilter[6], uint32_t eventMask, bool doNotStart);
  // ---- Scan list: the networks of the last scan, records it owns ----
  // Frees every record.
  void ClearScanList();
  // The records of the WLAN dictionaries in order, up to the first that
  // cannot be converted.
  void LoadScanListFromWLAN(KVTypeRef networks);
  // Infrastructure networks with a name; one record per BSSID, updated by a
  // later entry.
  void LoadScanListFromWZC(const VisibleNetwork *entries, DWORD count);
  BaseStation *FindScanRecordByMAC(const uint8_t mac[6]);
  BaseStation *FindScanRecordByName(const std::string &name);
  const std::vector<std::unique_ptr<BaseStation>> &scanList() const { return scanList_; }
  // Asks the client for new results: true unless zero configuration's
  // refresh still answers ERROR_RETRY after ten more asks 500 ms apart, or
  // fails.
  bool RefreshWirelessScan();
  // A new scan list; with zero configuration under a scanning progress
  // dialog when showProgress.
  void ScanWirelessNetworks(bool showProgress, CWnd *parent);
  // The named records of the scan, in order; out is emptied first. The
  // records stay owned by the scan list until the next scan.
  void ListScannedBaseStations(bool onlyUnconfigured, std::vector<BaseStation *> &out, const uint8_t *skipMAC);
  // ListScannedBaseStations, then the other records of a name not yet
  // listed.
  void ListScannedNetworks(std::vector<BaseStation *> &out, bool onlyUnconfigured, bool skip5GHz);

  // ---- Joining ----
  // The joined network's name into name (unchanged on error); with zero
  // configuration name holds the one expected on entry.
  int32_t GetCurrentNetworkName(std::string &name);
  // The BSSID of the joined network: 0 only with mac written, else
  // kNotJoinedErr (on no network, a network not scanned, or no client's
  // answer).
  int32_t GetJoinedBaseStationMAC(uint8_t mac[6]);
  // CNetworkPasswordDlg for the network (owned by the main window); true
  // on OK with the password.
  bool AskNetworkPassword(const std::string &networkName, std::string &password, int32_t securityType);
  // Prepares this computer to join the record's network: 0 on success.
  // WLAN: the profile installed first. Zero configuration: the network
  // put first in the preferred list with its key (kParamErr for a key of
  // 0 or over 32 bytes).
  int32_t JoinBaseStationNetwork(BaseStation *station);
  // 0 when already on the network or prepared; kCanceledErr when the user
  // declines to switch; kNetworkPasswordCancelledErr when the password is
  // not given; kNotJoinedErr without a record.
  int32_t JoinNetworkWithWZC(BaseStation *record, bool useRecordPassword, bool noSwitchQuestion);
  // True once this computer is on the network and a station was seen.
  bool WaitForNetworkWithWZC(const std::string &name, CWnd *parent, bool showProgress);
  // Joins the record's network under a joining progress dialog, asking to
  // switch networks (unless noSwitchQuestion) and the password where no
  // profile fits. 0 once on the network; kCanceledErr when the user
  // declines or cancels; kConnectionClosedErr when not on the network
  // afterwards (or no client).
  int32_t JoinNetworkOfBaseStation(BaseStation *record, CWnd *parent, bool noSwitchQuestion);
  // Joins the network of a copy of the station (skipped without a wireless
  // interface; kWirelessServiceDisabledErr counts as joined), then
  // WaitForBaseStation; the join's error otherwise.
  int32_t RejoinAndWaitForBaseStation(BaseStation *station, CWnd *parent, bool showProgress, int joinOptions);
  // True when the session's station is reached over this computer's
  // wireless interface and will have to be joined again after a restart:
  // not when its radios are off (bsNM 3) or use WPA Enterprise (bsSM 9 to
  // 12); true when those cannot be read.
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
  // kWaitWithoutProgressMs and answers 0. With atItsAddress the station,
  // reached by address and not advertised, is back once it answers at its
  // address instead.
  int32_t WaitForBaseStation(BaseStation *station, CWnd *parent, bool showProgress, bool atItsAddress = false);
  // Discovery reported a station (any) after since (process clock).
  bool AnyStationSeenSince(uint64_t since) const;
  // A copy of the discovered station whose raMA or raM2 is mac, or null.
  std::unique_ptr<BaseStation> FindBaseStationByMAC(const uint8_t mac[6]);

  // ---- Reads and writes ----
  // A new session (the caller owns it) loaded from the record, secure
  // login only; null when the record cannot be loaded.
  std::unique_ptr<BaseStationConfigWin> NewSessionFromRecord(BaseStation *record);
  // Reads readSession (made the assistant's session) under a progress
  // dialog (kind 7 while extending or bridging, else 6), after rejoining its
  // network when rejoinFirst and it is reached over the wireless interface.
  // True when the read succeeded; else lastError tells why.
  bool ReadSessionWithProgress(BaseStationConfigWin *readSession, bool rejoinFirst,
                               const CString &subject = CString());
  // The edits every write carries: WAU  cleared, the time zone for a clock
  // never set, the radios' network mode, and for an unconfigured station
  // reached over its LAN set-up over WAN turned off (unless it has a single
  // port and its radios are off). Stops at the first value it cannot read.
  void PrepareForWrite();
  // Writ: the session's edits written through the main window, the station
  // waited for after its restart, found by its radio MAC and read with the
  // administration password just written. Cong, the first problem's page
  // (after a fresh welcome page) when the read reports problems, or CngF
  // with completionFailure telling why.
  uint32_t WriteAndRediscover();

  // ---- Extend and WDS set-up ----
  // Before ExtB: this computer joins the network the device is to use (its
  // key taken from the device when the scan has none) and waits for the
  // device on it. False when the network is not scanned or not joined.
  bool PrepareExtendJoin();
  // DWSM, WDSM: reads the station chosen on ExtB in secondSession under a
  // progress dialog; the read-done handler goes on. True when nothing was
  // chosen or the read ran; false (and told) when it could not start.
  bool ReadSecondDevice();
  // After DWSM: the device takes the main station's network and extends
  // it; main gets dWDS and is written; the device is read again (DWSR). A
  // main station without DWDS turns the role to joining and re-reads the
  // device (CSTA), keeping its edits. A failed step is told and ends the
  // set-up with the device's edits as they were.
  void ExtendSetUp();
  // After WDSM: main lists the device as a WDS peer and is written; the
  // device takes main's network, password and a LAN address and is read
  // again (WDSR). A main station that cannot take the device is refused
  // with a text of its own, nothing written; a failed step leaves the
  // device's edits as they were.
  void WDSSetUp();

  // ---- Firmware ----
  // The cached (else downloaded) firmware uploaded to the session's station
  // through the main window's update engine and upload, under their progress
  // dialogs; the station is then waited for and read again. 0; at once the
  // download's error (kCanceledErr, kNotInitializedErr without an engine) or
  // the upload's; kFirmwareNotUpdatedErr when the station cannot be read.
  int32_t UpdateFirmwareForSession(const std::string &version, const std::string &sourceVersion);
  // Reads the listed station into a session of the assistant's own (secure
  // login only), then UpdateFirmwareForSession; the read's error otherwise.
  int32_t InstallFirmwareForStation(BaseStation *record, const std::string &version,
                                    const std::string &sourceVersion);

  // Whether the wireless pages go to the bridge-mode page: the station
  // reports a conflicting DHCP range (waRj, or waRO without system status),
  // shares no connection already (bsRM 3), or flags 0x200 in syFl with a
  // WAN address that is not public. False without a session or when a
  // value cannot be read.
  bool ShouldOfferBridgeMode();

  // ---- Passwords ----
  // The password remembered for the session's station, marked as tried;
  // kNotFoundErr when none is (or the MAC is all zero), kParamErr without a
  // session. out is left alone on failure.
  int32_t GetStoredPassword(BaseStationConfigWin *session, std::string &out);
  // PasswordRequestDialog with the prompt and OK's title (when not empty);
  // *remember shows the remember box, ticked when showRemember, and after OK
  // holds its state. False unless OK.
  bool RunPasswordDialog(const CString &prompt, const CString &buttonTitle, bool *remember, bool showRemember,
                         std::string &out);
  // Asks the user; kCanceledErr on Cancel. For a station the remember box
  // shows, ticked, and stores the password; forDocument words the prompt for
  // a configuration file and shows no box.
  int32_t AskForPassword(BaseStationConfigWin *session, bool forDocument, std::string &out);
  int32_t PromptForPassword(BaseStationConfigWin *session, std::string &out);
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
  // The name is this computer's wireless interface, byte for byte.
  bool IsWirelessInterfaceName(const std::string &name) const;
  // WLAN only: the stored profile deleted.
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

  // ---- Saved passwords by MAC, and this computer's wireless interface ----
  // The password saved for the station of that MAC as a new text in *out:
  // kParamErr without out, kNotFoundErr for an all-zero MAC, else the
  // store's answer. CopyStoredPassword takes the session's WAN MAC
  // (kParamErr without a session) and marks the session as tried.
  int32_t CopyStoredPasswordForMAC(const uint8_t mac[6], CString *out);
  int32_t CopyStoredPassword(BaseStationConfigWin *session, CString *out);
  // Saves the password (UTF-8) for the session's station; kNoMemoryErr when
  // the text cannot be made, else the store's answer.
  int32_t StorePassword(BaseStationConfigWin *session, const char *password);
  // Who answers the questions about this computer's wireless interface
  // (IsWirelessInterfaceName, ScanWirelessNetworks and those below) in
  // place of the clients; not owned, null for the clients' own answers.
  void SetWirelessAnswers(WirelessAnswers *answers);
  // WLAN: the interface's best cipher is CCMP; zero configuration: the
  // records of the third layout, WPA2 with AES.
  bool ComputerSupportsWPA2() const;
  bool ComputerSupportsAES() const;
  // Copies of the scanned networks (all of them, 5 GHz included).
  std::vector<std::unique_ptr<BaseStation>> ListScannedNetworks();
  // A copy of the scan record of that name, or null.
  std::unique_ptr<BaseStation> FindScannedNetworkByName(const std::string &name);
  // computerWirelessMAC; kNotFoundErr while it is unknown.
  int32_t GetComputerWirelessMAC(uint8_t mac[6]) const;

 private:
  // Runs a deferred InitWirelessSupport; const, as the answers that read
  // what it finds are.
  void EnsureWirelessSupport() const;

  WirelessAnswers *wirelessAnswers_ = nullptr;
  bool wirelessSupportDeferred_ = false;
  std::unique_ptr<WZCClient> wzcClient_;
  std::unique_ptr<WLANClient> wlanClient_;
  bool usingWlanApi_ = false;
  bool usingWzc_ = false;
  std::string wirelessInterfaceName_;
  uint8_t computerWirelessMAC_[6] = {};
  std::vector<std::unique_ptr<BaseStation>> scanList_;
  KVTypeRef wlanScanResults_ = nullptr;  // owned

 protected:
  DECLARE_MESSAGE_MAP()

  // Hides the sheet's separator line (a Static at most 2 pixels tall).
  BOOL OnInitDialog() override;
  // The pages go while their windows still exist, so that each frees itself.
  void OnDestroy();
  void PostNcDestroy() override;

 private:
  bool ActivePageIs(uint32_t pageId) const;
  // The page and its flags as the controller hands them over before
  // SetUpPage.
  void HandOver(AssistantConfigPage *page);
  uint32_t NextCategoryPageId();
  void PostToProgress(UINT command);
  // After target refused with err: the user's consent to the less secure
  // login or another password, target ready for another try (0); else why
  // not, kCanceledErr for the user's no.
  int32_t PrepareRetry(BaseStationConfigWin *target, int32_t err);
  // The session of the read now running: secondSession for WDSM and DWSM.
  BaseStationConfigWin *ReadTarget() const;
  // The remembered password for a configured station; an unconfigured one's
  // is forgotten.
  void UseStoredPassword(BaseStationConfigWin *target);
  // Reads bsNM and bsSM of the radios: whether the station will have to be
  // joined again; their read error.
  int32_t ReadRejoinNeed(BaseStationConfigWin *target, bool *rejoin);
  uint32_t WriteFailed(CompletionFailure failure);
  void ReleaseProblemList();
  // The device's edits kept in savedSettings for its re-read; the copy's
  // error.
  int32_t KeepDeviceEdits();
  // The list entry of the code, or null.
  KVTypeRef FindListedProblem(uint32_t code) const;
  std::unique_ptr<BaseStationConfigWin> secondSession_;
  // The session InstallFirmwareForStation made; freed when replaced and
  // when the window goes.
  std::unique_ptr<BaseStationConfigWin> ownedSession_;
  CWnd *identifyOwner_ = nullptr;
  std::unique_ptr<BaseDiscovery> discovery_;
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
