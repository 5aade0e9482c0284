// The session controller of one base station: the station's identity as
// discovery or the user gave it, the base-station handle once the station is
// open, typed reads and writes of settings, and the device operations that
// run on worker threads and report to windows by message
// (session_messages.h).
//
// Thread rules: the settings accessors and the identity and opening calls run
// on the GUI thread. Device operations run on a worker; at most one worker or
// poll round runs per session at a time (the idle gate, session_gate.h).
// Workers use the handle, the cached identity and the flags while they run
// and never touch a window; the GUI-thread accessors do not take the gate and
// must not be used while a worker writes the station. The poll list is
// touched only under `lock_`, always taken without waiting.
//
// Every message the session posts carries its tag; what is still queued when
// the session is destroyed is taken back and its payload freed, so no window
// receives a message about a session that is gone.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/kv/kv_object.h"
#include "platform/msg/msg_types.h"
#include "platform/sync/sync_critical_section.h"
#include "platform/sync/win_base.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/session/session_gate.h"
#include "station/session/written_settings.h"

struct ConfigJob;
class BaseStationConfigWin;

// One registered poll request; a (code, window) pair occurs at most once in
// a session's poll list.
struct PollEntry {
  uint32_t code;
  HWND window;
  int64_t intervalSeconds;
  int64_t lastPoll;  // seconds since 1970, 0 before the first poll
};
// Completion of a read or write; runs on the worker thread.
using ConfigCompletionFunc = void (*)(BaseStationConfigWin *session, int32_t error, void *userData);

// Posted with WM_WD_CONFIG_READ_FAILED so that the receiver can start the
// read again; the receiver deletes it.
struct ReadRetryInfo {
  BaseStationConfigWin *session;
  ConfigCompletionFunc completion;
  void *userData;
};

class BaseStationConfigWin {
 public:
  // How long a start waits for the idle gate before giving up with kBusyErr.
  static constexpr DWORD kIdleGateWaitMs = 10000;

  BaseStationConfigWin();
  // Closes the session (Close) and frees what it owns.
  virtual ~BaseStationConfigWin();
  BaseStationConfigWin(const BaseStationConfigWin &) = delete;
  BaseStationConfigWin &operator=(const BaseStationConfigWin &) = delete;

  // ---- Identity and opening (GUI thread) ----
  // Takes the station's identity and connection data; a value it lacks is
  // left empty and its error returned (the first such), the rest still taken.
  int32_t SetDevice(BaseStation *station);
  void SetPassword(const char *text);
  int32_t ConnectToAddress(const char *addressText, const std::vector<BaseStationAddress> &records);
  int32_t Connect();
  // Both replace an open station as Close frees it: a running operation is
  // cancelled and waited for, the poller and the monitor stop.
  int32_t OpenWithSettings(KVTypeRef settings);
  // password: a string object or null.
  int32_t OpenConfigurationData(const void *data, size_t size, KVTypeRef password);
  // The file with its protected part left closed: every setting but the
  // secrets that part holds.
  int32_t OpenConfigurationDataWithoutSecrets(const void *data, size_t size);
  // Cancels a running operation down to its socket, so that its worker ends
  // at once whatever the station does, and waits for it before the handle
  // is freed. At most once per open.
  void Close();
  // Close for a worker that opened the station itself: the same steps
  // without waiting for the idle gate the calling worker holds.
  void CloseFromWorker();
  int32_t CacheDeviceIdentity();

  // ---- Settings (GUI thread; modes of BaseStationMode) ----
  // Values handed out are borrowed from the model.
  KVTypeRef GetValueAtPath(const char *keyPath, int32_t mode = kModeCurrent);
  int32_t SetValueAtPath(const char *keyPath, KVTypeRef value, int32_t mode = kModeCurrent);
  int32_t GetIntAtPath(const char *keyPath, int32_t *value, int32_t mode = kModeCurrent);
  int32_t GetInt16AtPath(const char *keyPath, int16_t *value, int32_t mode = kModeCurrent);
  int32_t SetIntAtPath(const char *keyPath, int32_t value, int32_t mode = kModeCurrent);
  int32_t SetInt16AtPath(const char *keyPath, int16_t value, int32_t mode = kModeCurrent);
  int32_t GetBoolAtPath(const char *keyPath, bool &flag, int32_t mode = kModeCurrent);
  int32_t SetBoolAtPath(const char *keyPath, bool flag, int32_t mode = kModeCurrent);
  int32_t GetStringAtPath(const char *keyPath, std::string *text, int32_t mode = kModeCurrent);
  int32_t SetStringAtPath(const char *keyPath, const char *text, int32_t mode = kModeCurrent);
  KVTypeRef GetValue(uint32_t code, int32_t mode = kModeCurrent);
  int32_t SetValue(uint32_t code, KVTypeRef value, int32_t mode = kModeCurrent);
  int32_t GetString(uint32_t code, std::string &text, int32_t mode = kModeCurrent);
  int32_t SetString(uint32_t code, const char *text, int32_t mode = kModeCurrent);
  int32_t GetInt(uint32_t code, int32_t *value, int32_t mode = kModeCurrent);
  int32_t SetInt(uint32_t code, int32_t value, int32_t mode = kModeCurrent);
  int32_t GetBool(uint32_t code, bool &flag, int32_t mode = kModeCurrent);
  int32_t SetBool(uint32_t code, bool flag, int32_t mode = kModeCurrent);
  int32_t SetValueInDictionary(uint32_t code, const char *key, KVTypeRef value);
  // A new dictionary (the caller releases it), null on failure.
  KVTypeRef CopyEffectiveSettings();
  int32_t ImportSettings(KVTypeRef settings, bool onlyImportable);
  int32_t ApplyFactoryDefaults();
  int32_t DiscardChanges();
  // The edits' guest networks on radios where the station holds none, taken out.
  int32_t WithdrawUnheldGuestNetworks();
  bool HasUnsavedChanges();
  bool IsFromConfigurationFile();
  // The snapshot of the edits lives from SaveEditsSnapshot until
  // DropEditsSnapshot; comparing keeps it.
  void SaveEditsSnapshot();
  bool EditsChangedSinceSnapshot();
  void DropEditsSnapshot();
  bool HasChangeGroup(const char *groupName);
  int32_t BeginChangeGroup(const char *groupName);
  int32_t RevertChangeGroup(const char *groupName);
  bool ValidateSettings();
  // The errors the last ValidateSettings found (setting code text -> problem
  // text key), borrowed; empty before the first.
  KVTypeRef ValidationErrors() const { return validationErrors_; }
  // True when the code passes its validator; otherwise *outKey (may be null)
  // gets a new string naming the first problem.
  bool ValidateSetting(uint32_t code, KVTypeRef *outKey = nullptr);
  // *outArray gets a new array (the caller releases it).
  int32_t GetChoiceList(const char *key, bool includeHidden, KVTypeRef *outArray);
  bool IsValueInChoiceList(const char *keyPath, int32_t value);
  // After a choice of the user that takes the setting out of its list: its
  // first choice, as an edit.
  int32_t CoerceSettingToChoices(uint32_t code);
  int32_t GetDefaultIntValue(const char *key, int32_t *value);
  bool HasCapability(uint32_t code);
  bool SupportsSetting(uint32_t code);
  bool SupportsSystemStatus();
  bool HasSettingKey(const char *key);
  bool HasSetting(uint32_t code);
  // Whether the station itself reported the code's value: reads give
  // defaults for the others.
  bool DeviceReported(uint32_t code);
  // Not owned; null when the code has no page.
  const char *GetPagePathForCode(uint32_t code);
  int32_t AddProfile(const char *profileName, int32_t &index);
  int32_t RenameProfile(int32_t index, const char *name);
  // Appends the restore profile kept since the reset under name.
  int32_t SavePreviousConfigAsProfile(const char *name, int32_t &index);
  // *outName gets a new string.
  int32_t CopyProfileName(int32_t index, KVTypeRef *outName);
  int32_t SelectProfile(int32_t index, bool force);
  int32_t RestoreSavedProfile();
  // *outCodes gets a new array of the table codes to copy.
  int32_t CopyTablesFrom(BaseStationConfigWin *source, KVTypeRef *outCodes);
  bool IsUnconfigured();
  int32_t GetProblemCount();
  bool HasProblem(uint32_t code);
  // *outProblems (may be null) gets the cached problem list, borrowed.
  int32_t UpdateProblemsFromStatus(KVTypeRef *outProblems);
  int32_t SetProblemIgnored(uint32_t code, bool ignore);
  bool IsProblemIgnored(uint32_t code);
  void GetDefaultNetworkName(std::string &networkName);
  int32_t MakeHostName(const char *deviceName, std::string *hostName);
  bool FindComputerRegion(int32_t *region);
  void MigrateTimeZone();
  void SetTimeZoneFromComputer();
  void RequestCancel();
  // Synchronous restart on the calling thread; waits for the idle gate.
  int32_t RestartDevice();
  // kNotInitializedErr while no firmware source is installed
  // (firmware_source.h).
  int32_t CheckFirmwareUpdate(bool *available, bool cacheOnly, std::string *versionText);

  // Asynchronous operations (workers). Each start gives 0 when its worker runs,
  // kBusyErr when the session stayed busy, kUnexpectedErr when no thread could
  // be started, kBadArgumentErr or kObjectErr for bad arguments. Requests,
  // options and images are copied; the caller keeps its own.
  int32_t ReadConfigurationAsync(HWND window, ConfigCompletionFunc completion, void *userData);
  int32_t WriteConfigurationAsync(HWND window, ConfigCompletionFunc completion, void *userData);
  int32_t UploadFirmwareDataAsync(HWND window, const void *image, size_t size);
  int32_t SendCommandAsync(HWND window, uint32_t code);
  int32_t RefreshSettingsAsync(KVTypeRef codes, HWND window);
  int32_t FetchSettingAsync(HWND window, uint32_t code);
  int32_t FetchStatusAsync(HWND window);
  int32_t RenewDHCPAsync(HWND window);
  int32_t DisconnectDiskUsersAsync(KVTypeRef request, HWND window);
  int32_t CancelDiskOperationAsync(HWND window, uint32_t operationCode);
  int32_t EraseDiskAsync(HWND window, KVTypeRef request);
  int32_t ArchiveDiskAsync(HWND window, KVTypeRef request);
  int32_t RunWPSAsync(HWND window, KVTypeRef options, bool start, bool skipAccessListUpdate);
  int32_t AuthorizeWPSClientAsync(HWND window, KVTypeRef request);
  int32_t GetWPSStatusAsync(HWND window);
  int32_t SendEnrolleeAuthorizationAsync(KVTypeRef request, HWND window);
  int32_t SetEnrolleeIgnoredAsync(KVTypeRef enrolleeInfo, bool ignore, HWND window);
  int32_t ReadConfiguration();
  // Synchronous on the calling thread.
  int32_t WriteConfiguration();
  int32_t UploadFirmware(ConfigJob *job);
  int32_t MergeAccessListAfterWPS();
  static int32_t DoReadConfiguration(BaseStationConfigWin *owner, ConfigJob *job);
  static int32_t DoWriteConfiguration(BaseStationConfigWin *owner, ConfigJob *job);
  static int32_t DoUploadFirmware(BaseStationConfigWin *owner, ConfigJob *job);
  // End of asynchronous operations.

  // Status poller and event monitor.
  // HoldPoller and ClearPollRequests are defined with Close
  // (base_station_config_win.cpp).
  void AddPollRequest(uint32_t code, HWND window, int64_t intervalSeconds);
  void RemovePollRequest(uint32_t code, HWND window);
  void ClearPollRequests();
  void PollNow();
  int32_t StartPoller();
  // Ends the poller thread and waits for it; any thread but the poller's.
  void StopPoller();
  void HoldPoller();
  int32_t PollDueRequests();
  int32_t FetchStatus(HWND window);
  int32_t FetchNewLogLines(HWND window);
  // Records a parsed log line that came another way (a monitor event) among
  // the lines seen, under its text, so that a poll does not hand it out
  // again; false when the text was seen already or cannot be recorded.
  bool RecordSeenLogLine(KVTypeRef text, KVTypeRef parsed);
  int32_t FetchWANStatus(HWND window);
  int32_t FetchSetting(uint32_t code, int32_t timeoutMs);
  // A new dictionary {result, setting}.
  static KVTypeRef MakeSettingResult(int32_t error, uint32_t code);
  int32_t StartMonitoring(HWND window);
  int32_t StopMonitoring();
  int32_t AddMonitorFilter(const char *filterName);
  void SetDefaultMonitorFilters();
  // End of status poller and event monitor.

  // Configuration files.
  int32_t ExportConfigurationToFolder(const char *folder);
  int32_t SaveExportCopy();
  // End of configuration files.

  // ---- Posting (any thread) ----
  // Posts a message of session_messages.h to window with the session's tag.
  // A payload that is not posted (no window, or a window that is gone) is
  // freed as its receiver would free it (session_message_payloads.h).
  void PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The start of a worker's operation: takes the idle gate (waiting up to
  // kIdleGateWaitMs), clears a cancel that belonged to the operation before,
  // holds the poller when asked and passes the login consent. An empty pass
  // when the gate did not come.
  SessionGate::Pass BeginOperation(bool holdPoller);

  // ---- State ----
  BaseStationHandle *GetHandle() const { return handle_; }
  const std::string &Password() const { return password_; }
  const std::string &Address() const { return address_; }
  const std::string &Name() const { return name_; }
  const std::string &InterfaceName() const { return interfaceName_; }
  const std::string &FirmwareVersion() const { return firmwareVersion_; }
  uint32_t CachedFlags() const { return cachedFlags_; }
  int32_t ProductId() const { return productId_; }
  // Six bytes each.
  const uint8_t *RadioMAC() const { return radioMAC_; }
  const uint8_t *WanMAC() const { return wanMAC_; }
  // A write, firmware upload or restart was sent and no read followed yet.
  bool IsRestarting() const { return restarting_; }
  bool IsCancelRequested() const { return cancelRequested_; }
  // The station's event monitor runs (StartMonitoring).
  bool IsMonitoring() const { return monitoring_; }
  // Only the secure login unless the user consented to the less secure ones:
  // from the stored preference at construction (login_consent.h), later set
  // by the windows from the warning. The open station, and every station
  // opened later, carries it into each of its sessions.
  bool SecureLoginOnly() const { return secureLoginOnly_; }
  void SetSecureLoginOnly(bool only);
  // Set by the windows that use the session.
  bool ProfilePromptDone() const { return profilePromptDone_; }
  void SetProfilePromptDone(bool done) { profilePromptDone_ = done; }
  // Cleared when SetDevice takes a station with another radio MAC.
  bool ResetOptionsOffered() const { return resetOptionsOffered_; }
  void SetResetOptionsOffered(bool offered) { resetOptionsOffered_ = offered; }
  // The settings the user changed that the read after the last write
  // showed not kept (WrittenSettings::NotKept); handed out once.
  std::vector<uint32_t> TakeSettingsNotKept() { return std::exchange(settingsNotKept_, {}); }
  bool IsRemote() const { return remote_; }  // reached over the WAN
  void SetRemote(bool remote) { remote_ = remote; }

 private:
  friend class SessionTestPeer;

  // A poll-list change asked for while a round held the list.
  struct PollChange {
    bool add;  // else remove
    uint32_t code;
    HWND window;
    int64_t intervalSeconds;
  };

  // A model that does not know its product id (a new one, or one emptied by
  // a failed read) gets the cached one, which its login follows.
  int32_t SeedProductId();
  // Close, or with a replacement the same steps ending with the replacement
  // as the open station (the poller stays held until a read succeeds).
  void CloseSession(bool waitForWorker, BaseStationHandle *replacement = nullptr);
  // Takes a handle opened from settings or a file in place of the open one.
  int32_t TakeOpenedHandle(BaseStationHandle *opened);
  // Makes handle the open station, with the session's login consent,
  // cancelled at once when a Close runs.
  void SetHandle(BaseStationHandle *opened);
  // Gives the open station the consent of SecureLoginOnly; handleLock_ held.
  void PassLoginConsent();
  // Poller thread and monitor fetch worker; the parameter is the session.
  static DWORD PollerMain(void *parameter);
  static DWORD MonitorFetchMain(void *parameter);
  void RunPoller();
  void QueuePollChange(const PollChange &change);
  // Applies the queued changes in order; `lock_` held. True when there were
  // any.
  bool ApplyPendingPollChanges();
  bool HasPendingPollChanges();
  // One pass over the poll list; `lock_` held.
  void PollDueEntries();
  static void OnMonitorEvent(int32_t error, KVTypeRef event, void *context);
  void HandleMonitorEvent(KVTypeRef event);
  void QueueMonitorFetches(const std::vector<uint32_t> &codes);
  void RunMonitorFetches();
  // Posts a new object as wParam.
  void PostObject(HWND window, UINT message, KVTypeRef object, LPARAM lParam);
  // Every critical section below; made by the constructor, deleted by the destructor.
  std::array<CRITICAL_SECTION *, 5> CriticalSections();

  // Identity.
  std::string password_;
  std::string address_;
  std::vector<BaseStationAddress> addressRecords_;
  std::string name_;
  std::string interfaceName_;
  std::string firmwareVersion_;
  uint32_t cachedFlags_ = 0;
  int32_t productId_ = 0;
  uint8_t radioMAC_[6] = {};
  uint8_t wanMAC_[6] = {};

  BaseStationHandle *handle_ = nullptr;  // set under handleLock_
  // Between a Close and the worker that opens the station meanwhile: a
  // handle opened while closing is cancelled at once.
  CRITICAL_SECTION handleLock_;
  bool closing_ = false;  // guarded by handleLock_
  KVTypeRef editsSnapshot_ = nullptr;     // null until SaveEditsSnapshot
  KVTypeRef validationErrors_ = nullptr;  // code text -> problem text key
  KVTypeRef pagePaths_ = nullptr;         // code text -> page path
  KVTypeRef seenLogLines_ = nullptr;     // under seenLogLinesLock_
  std::mutex seenLogLinesLock_;
  KVTypeRef problems_ = nullptr;          // array of problem codes
  // Tag of every message the session posts (msg_queue.h).
  uint64_t messageTag_;

  SessionGate gate_;
  // Read and written by workers, the poller and the GUI thread.
  std::atomic<bool> restarting_{false};
  std::atomic<bool> cancelRequested_{false};
  std::atomic<bool> closed_{false};
  std::atomic<bool> secureLoginOnly_{true};
  bool profilePromptDone_ = false;
  bool resetOptionsOffered_ = false;
  bool remote_ = false;
  // Noted by a write, compared and cleared by the read after it.
  WrittenSettings written_;
  std::vector<uint32_t> settingsNotKept_;

  // Status poller. Auto-reset events.
  HANDLE pollerStop_ = nullptr;
  HANDLE pollNow_ = nullptr;
  std::vector<PollEntry *> pollList_;  // guarded by lock_
  CRITICAL_SECTION lock_;
  CRITICAL_SECTION pollerThreadLock_;  // pollerThread_; held by StartPoller and StopPoller
  HANDLE pollerThread_ = nullptr;
  std::atomic<bool> pollerRunning_{false};
  std::atomic<bool> pollerStopping_{false};  // a round ends early
  CRITICAL_SECTION pendingPollLock_;         // pendingPollChanges_
  std::vector<PollChange> pendingPollChanges_;

  // Event monitor.
  KVTypeRef monitorRequest_ = nullptr;  // {filters: {name: {}}}
  KVTypeRef lastMonitorEvent_ = nullptr;
  std::atomic<bool> monitoring_{false};
  HWND monitorWindow_ = nullptr;
  CRITICAL_SECTION monitorFetchLock_;  // the three below
  std::vector<uint32_t> monitorFetchCodes_;
  HANDLE monitorFetchThread_ = nullptr;
  bool monitorFetchActive_ = false;
  HANDLE monitorFetchStop_ = nullptr;  // manual-reset; exists while monitoring
};

// Free helpers of the session controller are in addresses_security_names.h.
