// Base-station discovery: browses "_wendock._tcp", keeps the advertised
// stations as a sorted list of BaseStation entries and posts every addition
// (1324), update (1327), removal (1325) and clearing (1326) to the observer
// windows whose event mask and MAC filter match.
//
// Threads: the manager's events, removals, the restart, observer
// registration and the queries run on the GUI thread (the one serving the
// dispatch main queue and the run loop's perform queue). DeviceUpdated
// reports wait in order of arrival, one per device (a newer report of a
// device takes the place of the waiting one), for one of at most
// kDiscoveryResolvesAtOnce worker threads, which block in the resolve of
// the station's addresses; a worker ends when no report waits. The
// recursive lock guards the device list, the raw records, the observer
// list, the waiting reports and the report sequence numbers; the queries
// only try it and answer "not found" when a worker holds it. Reports find
// their listed entry by name and by device key, not by walking the list.
//
// Ownership: each posted message carries a new BaseStation (lParam) that the
// receiving window owns and deletes. A message whose window is destroyed
// before it is delivered is freed by Discovery_FreeDroppedMessage, which
// AddObserver installs as the window's drop hook.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/base/keyed_fifo.h"
#include "core/dnssd/browse_retry_delay.h"
#include "core/dnssd/client_manager.h"
#include "platform/msg/msg_types.h"
#include "platform/sync/sync_critical_section.h"
#include "station/model/base_station.h"

constexpr UINT WM_WD_DEVICE_ADDED = 1324;
constexpr UINT WM_WD_DEVICE_REMOVED = 1325;
constexpr UINT WM_WD_DEVICES_CLEARED = 1326;
constexpr UINT WM_WD_DEVICE_UPDATED = 1327;

// Event mask bits of an observer.
constexpr uint32_t kDiscoveryEventAdded = 1;
constexpr uint32_t kDiscoveryEventUpdated = 2;
constexpr uint32_t kDiscoveryEventRemoved = 4;
constexpr uint32_t kDiscoveryEventCleared = 8;

// Bit of BaseStation::sourceFlags marking a station built from a discovery record.
constexpr uint32_t kStationSourceDiscovery = 2;

struct DiscoveryObserver {
  HWND window;
  uint32_t eventMask;
  uint8_t macFilter[6];  // all zero: every station
};

class TallyhoServiceDiscovery;

// Resolves running at once; more reports wait for one of them.
constexpr int32_t kDiscoveryResolvesAtOnce = 4;

// One DeviceUpdated report handed to a worker. Owns a retained record.
struct DiscoveryJob {
  TallyhoServiceDiscovery *owner;
  KVTypeRef record;
  uint64_t sequence;
  std::string name;  // the station name it reports (its sequence key)
};

class TallyhoServiceDiscovery {
 public:
  TallyhoServiceDiscovery();
  // Waits for the running device jobs; the owner calls Stop first.
  virtual ~TallyhoServiceDiscovery();
  TallyhoServiceDiscovery(const TallyhoServiceDiscovery &) = delete;
  TallyhoServiceDiscovery &operator=(const TallyhoServiceDiscovery &) = delete;

  // Empties the observer list, deletes the manager, then shuts the
  // notification centers down. GUI thread.
  virtual void Stop();
  // Queues a restart of browsing with a fresh manager on the perform queue;
  // the error of queueing, kNotPreparedErr before a service type was set.
  virtual int32_t Start();
  // Worker: OnDeviceUpdated for the job's record.
  virtual int32_t HandleResolvedDevice(DiscoveryJob *job);
  virtual void OnDeviceUpdated(KVTypeRef record, uint64_t sequence) = 0;
  virtual void OnDeviceRemoved(KVTypeRef record) = 0;
  virtual bool NotifyObservers(UINT message, BaseStation *station) = 0;

  // Remembers type and domain (not copied) and creates the manager when
  // there is none; the creation error.
  int32_t SetServiceType(const char *serviceType, const char *domain);
  // Runs the job and frees it (on a worker).
  static void RunJob(DiscoveryJob *job);
  // Device jobs waiting or running now (any thread).
  int32_t RunningJobCount();
  // Worker threads serving the jobs now (any thread).
  int32_t WorkerCount();
  TallyhoManagerRef Manager() const { return manager; }
  // Browsing stopped on its own (the daemon went away): restarts it with a
  // fresh manager after a back-off of 1 s doubling to 30 s, again after each
  // failed start. Stop, a restart by Start and the destructor cancel the
  // retry. GUI thread.
  void RetryBrowsingLater();

 protected:
  friend void TallyhoServiceDiscovery_RestartBrowsing(void *context);
  friend void TallyhoServiceDiscovery_RetryBrowsing(void *context);
  // Drops the waiting jobs and returns when no worker is left; workers use
  // this object until then.
  void WaitForJobs();
  // Queues the job under the device key and starts a worker when fewer than
  // kDiscoveryResolvesAtOnce serve; kUnexpectedErr when no worker can start.
  int32_t QueueJob(const std::string &deviceKey, DiscoveryJob *job);
  // Drops the job waiting for the device, if any.
  void DropWaitingJob(const std::string &deviceKey);
  // Under the lock: a job of the name was dropped or has run.
  virtual void OnJobDone(const std::string &) {}
  // Worker thread: runs waiting jobs until none is left.
  static DWORD ServeJobs(void *owner);
  // The callbacks every new manager gets (set by the subclass before Start).
  int32_t InstallCallbacks();
  // Replaces the manager with a fresh one browsing the remembered type; the
  // error of creating it or of starting the browse. GUI thread.
  int32_t BrowseWithFreshManager();

  TallyhoManagerRef manager = nullptr;
  bool started = false;
  CRITICAL_SECTION lock;
  // Manual-reset, changed under the lock: signalled while no worker runs.
  HANDLE jobsIdleEvent = nullptr;
  KeyedFifo<std::string, DiscoveryJob *> waitingJobs;
  int32_t workers = 0;
  int32_t runningJobs = 0;
  const char *serviceType = nullptr;
  const char *domain = nullptr;
  std::vector<DiscoveryObserver> observers;
  TallyhoManagerEventCallback eventCallback = nullptr;
  BrowseRetryDelay browseRetryDelay;
};

// Perform-queue function: stops and deletes the manager, creates a new one
// and starts browsing the remembered type. GUI thread.
void TallyhoServiceDiscovery_RestartBrowsing(void *context);
// Perform-queue function of RetryBrowsingLater. GUI thread.
void TallyhoServiceDiscovery_RetryBrowsing(void *context);

class BaseDiscovery : public TallyhoServiceDiscovery {
 public:
  // Registers the object as the program's discovery object.
  BaseDiscovery();
  ~BaseDiscovery() override;

  void OnDeviceUpdated(KVTypeRef record, uint64_t sequence) override;
  void OnDeviceRemoved(KVTypeRef record) override;
  bool NotifyObservers(UINT message, BaseStation *station) override;

  // Prepares browsing once (manager and callbacks); 0 at once afterwards.
  int32_t StartBrowsing();
  // Lists the station or merges it into its listed entry and notifies. The
  // report is dropped when a newer report (update or removal) of the same
  // name was applied already; sequence 0 is never dropped. Deletes the
  // station when ownsStation is true. Any thread.
  void AddOrUpdateDevice(BaseStation *station, bool ownsStation, KVTypeRef record, uint64_t sequence = 0);
  // Takes the station over: removes its listed entries, notifies 1325 with
  // it, then deletes it.
  void RemoveDevice(BaseStation *station);
  void RemoveAllDevices();
  void RemoveDuplicates(BaseStation *station);

  // 0 and a new station; kNotFoundErr for a missing required item, or the error
  // of reading one.
  static int32_t ParseDeviceRecord(KVTypeRef record, BaseStation **outStation);
  // Called by the manager on the GUI thread.
  static void OnManagerEvent(TallyhoManagerRef manager, KVStringRef eventName, KVDictionaryRef record,
                             void *context);
  // Queues a DeviceUpdated report for a worker (see the top of this file);
  // kUnexpectedErr when no worker can start.
  int32_t StartDeviceJob(KVTypeRef record);

  void AddObserver(HWND window, const uint8_t macFilter[6], uint32_t eventMask);
  void RemoveObserver(HWND window, const uint8_t macFilter[6], bool allFilters);

  // Under the lock: the listed entry a report is about, devices.size() when
  // none. First the same advertisement, else the entry of the same device.
  size_t FindReportedEntry(BaseStation *station, KVTypeRef record);
  // Under the lock: the entry listed for the record's device (equal "key" of
  // the manager), whatever its interface; devices.size() when none. A device
  // is reported with the interface of the service whose TXT record came
  // first, which changes when browsing restarts or that service goes away.
  size_t FindEntryOfDevice(KVTypeRef record);
  // The manager's device key of a record ("key"), else its "name"; empty
  // without either.
  static std::string DeviceKeyOf(KVTypeRef record);

  // Queries: they only try the lock.
  int32_t FindDeviceIndex(BaseStation *station);
  BaseStation *FindListedDevice(BaseStation *station);
  // A retained record (the caller releases it), or null.
  KVTypeRef GetDeviceRecord(BaseStation *station);
  bool MergeDiscoveredInto(BaseStation *station);
  int32_t FindInsertPosition(BaseStation *station);

  // A new report sequence number, above every one issued before (any thread).
  uint64_t NextSequence();

  // Snapshot of the listed stations' syNm texts, in list order (any thread).
  std::vector<std::string> ListedNames();
  // Copies of the listed stations, in list order (any thread).
  std::vector<std::unique_ptr<BaseStation>> CopyListedDevices();

 private:
  void OnJobDone(const std::string &name) override;
  // Under the lock: the first index whose entry's syNm is not below name.
  size_t FirstWithName(const std::string &name);
  // Under the lock: the entry's index, devices.size() when not listed.
  size_t IndexOf(BaseStation *entry);
  // Under the lock: lists the entry with the record (retained here) at its
  // place in the order.
  void InsertEntry(BaseStation *entry, KVTypeRef record);
  // Under the lock: takes the entry out of the list with its raw record; the
  // caller deletes it.
  BaseStation *TakeEntry(size_t index);
  // Under the lock: raw record i := record (retained here).
  void ReplaceRecord(size_t index, KVTypeRef record);

  std::vector<BaseStation *> devices;
  std::vector<KVTypeRef> rawRecords;
  // Listed entries by the device key of their raw record ("key" only).
  std::unordered_map<std::string, BaseStation *> entryByKey;
  // Listed entries that were not discovered (duplicates are looked for
  // only while there are some).
  size_t undiscoveredEntries = 0;
  uint64_t lastSequence = 0;
  // Per station name with jobs waiting or running: their number, and the
  // sequence of the newest report applied (or removal) while they last.
  std::unordered_map<std::string, int32_t> jobsOfName;
  std::unordered_map<std::string, uint64_t> appliedSequence;
  // Reports issued before the list was last cleared by a browse failure are dropped.
  uint64_t clearedSequence = 0;
};

// The program's discovery object, or null.
BaseDiscovery *Discovery_GetProgramDiscovery();

bool Discovery_IsSameAdvertisement(BaseStation *a, BaseStation *b, bool nameOnly);
bool Discovery_IsSameRadio(BaseStation *a, BaseStation *b);
bool Discovery_IsSameDevice(BaseStation *a, BaseStation *b, bool nameOnly);
void Discovery_MergeAdvertisedProperties(BaseStation *from, BaseStation *to);
void Discovery_FillVersionFromDescription(BaseStation *station);
// A new array of the enrollee records (enrollee_records.h) whose txt waMA
// is the record's: null while no manager is registered for them (the
// program registers none) or when the record has no readable waMA.
KVArrayRef Discovery_CopyRecordsWithSameWANMAC(KVTypeRef record);
// The station name a record gives: "name" as UTF-8, cut before a broken
// last sequence, empty when still malformed. The error of reading "name".
int32_t Discovery_StationNameFromRecord(KVTypeRef record, std::string *name);
// Drop hook of observer windows: deletes the station of 1324, 1325 and 1327.
void Discovery_FreeDroppedMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
