// Base-station discovery: the device list, its observers and the workers
// that turn DeviceUpdated reports into stations.
#include "station/discovery/discovery.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_scalars.h"
#include "core/kv/kv_utilities.h"
#include "core/loop/notify_center.h"
#include "core/loop/perform_queue.h"
#include "core/text/text_hex.h"
#include "core/text/text_utf8.h"
#include "platform/msg/msg_queue.h"
#include "platform/msg/msg_window.h"
#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_critical_section.h"
#include "platform/sync/sync_thread.h"
#include "platform/sync/sync_wait.h"
#include "station/discovery/address_texts.h"
#include "station/discovery/txt_records.h"

namespace {

using four_char_codes::C;

// InstallCallbacks compares the service type with this text to decide whether the TXT record
// callbacks apply.
constexpr const char *kStationServiceType = "_wendock._tcp";

// The most recently constructed BaseDiscovery; null again once that one is destroyed.
BaseDiscovery *gProgramDiscovery = nullptr;

// Discovery objects with a retry queued (GUI thread); a retry whose object
// left the set was cancelled.
std::set<TallyhoServiceDiscovery *> gRetryingDiscoveries;

// Any failure to read the device value comes back as an empty text, so callers cannot tell an
// absent value from an empty one. code must have at least four characters.
std::string StringValue(BaseStation *station, const char *code) {
  std::string text;
  if (station->GetStringProperty(C({code[0], code[1], code[2], code[3], 0}), &text, kModeDevice) !=
      kNoErr) {
    text.clear();
  }
  return text;
}

// An absent MAC and the all-zero one both count as unknown. SameValidMAC builds on this, so two
// stations that both lack an address are not taken for the same one.
bool ValidMAC(const std::string &text) { return !text.empty() && text != "00:00:00:00:00:00"; }

bool IsDiscovered(const BaseStation *station) { return (station->sourceFlags & kStationSourceDiscovery) != 0; }

bool SameValidMAC(const std::string &a, const std::string &b) { return ValidMAC(a) && ValidMAC(b) && a == b; }

// Copies the device value of code from one station to another when present.
void CopyDeviceValue(BaseStation *from, BaseStation *to, uint32_t code) {
  KVTypeRef value = nullptr;
  // A value that from lacks leaves the one in to unchanged.
  if (from->GetProperty(code, &value, kModeDevice) == kNoErr && value) to->SetProperty(code, value, kModeDevice);
}

void ParseMAC(BaseStation *station, const char *code, uint8_t mac[6]) {
  memset(mac, 0, 6);
  std::string text = StringValue(station, code);
  // Zeros stand for no address; the second memset clears whatever a failed conversion may have
  // written.
  if (text.empty() || TextToMACAddress(text.c_str(), text.size(), 6, mac) != kNoErr) memset(mac, 0, 6);
}

bool AllZero(const uint8_t mac[6]) {
  static const uint8_t kZero[6] = {};
  return memcmp(mac, kZero, 6) == 0;
}

uint32_t EventBit(UINT message) {
  switch (message) {
    case WM_WD_DEVICE_ADDED:
      return kDiscoveryEventAdded;
    case WM_WD_DEVICE_UPDATED:
      return kDiscoveryEventUpdated;
    case WM_WD_DEVICE_REMOVED:
      return kDiscoveryEventRemoved;
    case WM_WD_DEVICES_CLEARED:
      return kDiscoveryEventCleared;
    default:
      return 0;
  }
}

// The interface index of the record's first service: 0 when "services" is
// empty; kNotFoundErr without "services", kTypeErr for an index that is no number.
int32_t FirstServiceIndex(KVTypeRef record, KVTypeRef *firstService, uint32_t *index) {
  KVTypeRef services = KVDictionaryGetValue(record, KVSTR("services"));
  *firstService = nullptr;
  *index = 0;
  if (!KVIsArray(services)) return kNotFoundErr;
  // An empty list is no error: the caller gets a null service and index 0, which
  // Discovery_IsSameAdvertisement lets match any interface.
  if (KVArrayGetCount(services) == 0) return kNoErr;
  KVTypeRef service = KVArrayGetValueAtIndex(services, 0);
  KVTypeRef number = service ? KVDictionaryGetValue(service, KVSTR("ifindex")) : nullptr;
  int32_t value = 0;
  if (!KVIsNumber(number) || !KVNumberGetValue(number, kKVNumberSInt32Type, &value)) {
    return kTypeErr;
  }
  *firstService = service;
  *index = static_cast<uint32_t>(value);
  return kNoErr;
}

void PostLocalNotification(const char *name, KVTypeRef record) {
  KVStringRef string = KVStringCreateWithCString(nullptr, name, kKVStringEncodingUTF8);
  if (!string) return;
  NotifyCenter_PostNotification(NotifyCenter_GetLocalCenter(), string, nullptr, record);
  KVRelease(string);
}

// The manager's device key of a record ("key"); empty without one.
std::string RecordKey(KVTypeRef record) {
  KVTypeRef key = record ? KVDictionaryGetValue(record, KVSTR("key")) : nullptr;
  char *text = nullptr;
  if (!key || KVStringCopyUTF8(key, &text) != kNoErr) return {};
  std::string result = text;
  free(text);
  return result;
}

// Name key of the report sequences: the name as a station stores it.
std::string SequenceKey(KVTypeRef record) {
  // Stays empty for a record without a name, so such records share one key.
  std::string name;
  Discovery_StationNameFromRecord(record, &name);
  return name;
}

}  // namespace

// ---- TallyhoServiceDiscovery ----

TallyhoServiceDiscovery::TallyhoServiceDiscovery() {
  InitializeCriticalSection(&lock);
  // Manual-reset and signalled from the start, as no worker exists yet; QueueJob resets it with
  // the first one.
  jobsIdleEvent = CreateEvent(TRUE, TRUE);
}

TallyhoServiceDiscovery::~TallyhoServiceDiscovery() {
  // Makes a retry that is already queued return before it touches this object.
  gRetryingDiscoveries.erase(this);
  WaitForJobs();
  if (jobsIdleEvent) CloseHandle(jobsIdleEvent);
  DeleteCriticalSection(&lock);
}

// Drops the jobs nobody has begun, then waits for the workers to finish theirs; a worker ends once
// it finds waitingJobs empty. The caller must not hold the lock, since the workers need it to
// finish.
void TallyhoServiceDiscovery::WaitForJobs() {
  if (!jobsIdleEvent) return;
  {
    CriticalSectionLock hold(&lock);
    std::string key;
    DiscoveryJob *job = nullptr;
    while (waitingJobs.Take(&key, &job)) {
      // A job holds a counted reference to its record that delete does not give back, so it has to
      // be released before the job goes.
      KVRelease(job->record);
      delete job;
    }
  }
  // The event changes only under the lock; taking the lock after the wait
  // also lets the last worker leave it before the object goes away.
  for (;;) {
    WaitForSingleObject(jobsIdleEvent, INFINITE);
    CriticalSectionLock hold(&lock);
    if (workers == 0) return;
  }
}

// Cancels a queued retry, forgets the observers and gives up the manager. Workers may still be
// running afterwards: one that finds manager null stops with kNotPreparedErr, and one that
// retained it earlier can finish its resolve.
void TallyhoServiceDiscovery::Stop() {
  gRetryingDiscoveries.erase(this);
  {
    CriticalSectionLock hold(&lock);
    observers.clear();
  }
  TallyhoManagerRef old = nullptr;
  {
    CriticalSectionLock hold(&lock);
    old = manager;
    manager = nullptr;
  }
  // Deleted after the lock is released, so workers that need the lock are not held up by it.
  if (old) TallyhoManager_Delete(old);
  NotifyCenter_Shutdown();
}

// Only queues the restart on the main thread, so the result tells whether it was queued, not
// whether browsing works. SetServiceType must have run before.
int32_t TallyhoServiceDiscovery::Start() {
  if (!serviceType) return kNotPreparedErr;
  return RunLoop_PerformOnMainThread(TallyhoServiceDiscovery_RestartBrowsing, this);
}

int32_t TallyhoServiceDiscovery::SetServiceType(const char *type, const char *browseDomain) {
  // The pointers are kept, not the texts, so both strings must live as long as this object may
  // restart its browse.
  serviceType = type;
  domain = browseDomain;
  // An existing manager is kept, which is why BrowseWithFreshManager sets manager to null before
  // it calls this.
  if (manager) return kNoErr;
  TallyhoManagerRef created = nullptr;
  int32_t error = TallyhoManager_Create(&created);
  if (error != kNoErr) return error;
  CriticalSectionLock hold(&lock);
  manager = created;
  return kNoErr;
}

// Callbacks are installed on one manager, so this has to run again for each new one. eventCallback
// must be set by then, as StartBrowsing does.
int32_t TallyhoServiceDiscovery::InstallCallbacks() {
  if (strcmp(serviceType, kStationServiceType) == 0) {
    int32_t error = TallyhoManager_SetDeviceCallbacks(manager, WCP_ParseTXTRecord, WCP_MakeDeviceKey, this);
    if (error != kNoErr) return error;
  }
  return TallyhoManager_SetEventCallback(manager, eventCallback, this);
}

// Replaces the manager in steps that depend on one another: create, install the callbacks, browse.
// Browsing comes last so that no event arrives before there is a callback to receive it. After a
// failure a new manager may stay in place without browsing; the next call replaces it.
int32_t TallyhoServiceDiscovery::BrowseWithFreshManager() {
  TallyhoManagerRef old = nullptr;
  {
    CriticalSectionLock hold(&lock);
    old = manager;
    manager = nullptr;
  }
  if (old) {
    TallyhoManager_Stop(old);
    TallyhoManager_Delete(old);
  }
  int32_t error = SetServiceType(serviceType, domain);
  if (error == kNoErr) error = InstallCallbacks();
  if (error == kNoErr) error = TallyhoManager_StartBrowse(manager, serviceType, domain);
  return error;
}

void TallyhoServiceDiscovery_RestartBrowsing(void *context) {
  auto *discovery = static_cast<TallyhoServiceDiscovery *>(context);
  // The restart does the work of a pending retry, so that one is cancelled.
  gRetryingDiscoveries.erase(discovery);
  discovery->BrowseWithFreshManager();
}

void TallyhoServiceDiscovery_RetryBrowsing(void *context) {
  auto *discovery = static_cast<TallyhoServiceDiscovery *>(context);
  // The pointer is only looked up before it is used, because the object may have been destroyed
  // since the call was queued; its destructor takes it out of the set.
  if (gRetryingDiscoveries.erase(discovery) == 0) return;
  if (discovery->BrowseWithFreshManager() == kNoErr) {
    // Without the reset, the next failure would go on from the delay reached now.
    discovery->browseRetryDelay.Reset();
  } else {
    discovery->RetryBrowsingLater();
  }
}

void TallyhoServiceDiscovery::RetryBrowsingLater() {
  // At most one retry is pending for an object; further failures meanwhile change nothing, not
  // even the delay.
  if (!gRetryingDiscoveries.insert(this).second) return;
  double delay = browseRetryDelay.Next();
  if (RunLoop_PerformAfterDelay(TallyhoServiceDiscovery_RetryBrowsing, this, nullptr, delay) != kNoErr) {
    // Left in the set, the object would look as if a retry were pending, and no later failure
    // could queue one.
    gRetryingDiscoveries.erase(this);
  }
}

int32_t TallyhoServiceDiscovery::HandleResolvedDevice(DiscoveryJob *job) {
  if (job->record) {
    OnDeviceUpdated(job->record, job->sequence);
    KVRelease(job->record);
    job->record = nullptr;
  }
  return kNoErr;
}

void TallyhoServiceDiscovery::RunJob(DiscoveryJob *job) {
  job->owner->HandleResolvedDevice(job);
  delete job;
}

// Thread body of a worker: takes waiting jobs one after another and ends when there are none.
// Finding the queue empty and lowering workers happen in one locked section, so a job from
// QueueJob is either seen here or meets the lowered count and can get a new worker.
DWORD TallyhoServiceDiscovery::ServeJobs(void *parameter) {
  auto *owner = static_cast<TallyhoServiceDiscovery *>(parameter);
  for (;;) {
    std::string key;
    DiscoveryJob *job = nullptr;
    {
      CriticalSectionLock hold(&owner->lock);
      if (!owner->waitingJobs.Take(&key, &job)) {
        if (--owner->workers == 0) SetEvent(owner->jobsIdleEvent);
        return 0;
      }
      ++owner->runningJobs;
    }
    // Copied because RunJob deletes the job, while OnJobDone needs the name afterwards.
    std::string name = job->name;
    RunJob(job);
    CriticalSectionLock hold(&owner->lock);
    --owner->runningJobs;
    owner->OnJobDone(name);
  }
}

// Takes over job on every path, also when it fails. A device has at most one waiting job: if a
// station reports ten times while all workers are busy elsewhere, only its latest record is left
// to be resolved.
int32_t TallyhoServiceDiscovery::QueueJob(const std::string &deviceKey, DiscoveryJob *job) {
  CriticalSectionLock hold(&lock);
  DiscoveryJob *replaced = nullptr;
  if (waitingJobs.Put(deviceKey, job, &replaced)) {
    std::string name = replaced->name;
    KVRelease(replaced->record);
    delete replaced;
    OnJobDone(name);
  }
  // At the limit the job simply waits; a worker looks into the queue again after each job.
  if (workers >= kDiscoveryResolvesAtOnce) return kNoErr;
  // Reset before the thread exists, so WaitForJobs cannot see the idle state while a worker is
  // starting.
  if (workers++ == 0) ResetEvent(jobsIdleEvent);
  HANDLE thread = CreateThread(ServeJobs, this, nullptr);
  if (thread) {
    CloseHandle(thread);
    return kNoErr;
  }
  if (--workers > 0) return kNoErr;  // a running worker takes the job
  SetEvent(jobsIdleEvent);
  // No worker is left to take the job, so it is removed again, which frees it and settles its
  // count. The nested lock is allowed because a critical section lets its own thread enter again.
  DropWaitingJob(deviceKey);
  return kUnexpectedErr;
}

// Reaches only a job that still waits. One that a worker has already taken goes on, and its
// sequence number decides whether it counts.
void TallyhoServiceDiscovery::DropWaitingJob(const std::string &deviceKey) {
  CriticalSectionLock hold(&lock);
  DiscoveryJob *job = nullptr;
  if (!waitingJobs.Remove(deviceKey, &job)) return;
  std::string name = job->name;
  KVRelease(job->record);
  delete job;
  OnJobDone(name);
}

// Includes the waiting jobs, not just those a worker has taken.
int32_t TallyhoServiceDiscovery::RunningJobCount() {
  CriticalSectionLock hold(&lock);
  return runningJobs + static_cast<int32_t>(waitingJobs.Size());
}

int32_t TallyhoServiceDiscovery::WorkerCount() {
  CriticalSectionLock hold(&lock);
  return workers;
}

// ---- BaseDiscovery ----

BaseDiscovery *Discovery_GetProgramDiscovery() { return gProgramDiscovery; }

BaseDiscovery::BaseDiscovery() { gProgramDiscovery = this; }

BaseDiscovery::~BaseDiscovery() {
  // The workers call methods of this class, so they must have ended before its members are
  // destroyed; the wait in the base destructor would come too late.
  WaitForJobs();
  {
    CriticalSectionLock hold(&lock);
    while (!devices.empty()) delete TakeEntry(devices.size() - 1);
  }
  if (gProgramDiscovery == this) gProgramDiscovery = nullptr;
}

// Only prepares the manager and its callbacks; the browse itself begins when Start leads to
// BrowseWithFreshManager. After a failure started stays false, so the call can be repeated.
int32_t BaseDiscovery::StartBrowsing() {
  if (started) return kNoErr;
  int32_t error = SetServiceType(kStationServiceType, nullptr);
  if (error != kNoErr) return error;
  eventCallback = OnManagerEvent;
  error = InstallCallbacks();
  if (error == kNoErr) started = true;
  return error;
}

// Removals and failed browses are handled on the calling thread, while an update goes to a worker
// because it must be resolved first. An older update can therefore finish after a newer removal,
// which the sequence numbers settle.
void BaseDiscovery::OnManagerEvent(TallyhoManagerRef, KVStringRef eventName, KVDictionaryRef record, void *context) {
  if (!context || !eventName || KVStringGetLength(eventName) == 0) return;
  auto *discovery = static_cast<BaseDiscovery *>(context);
  if (KVEqual(eventName, kTallyhoManagerEvent_DeviceUpdated)) {
    discovery->StartDeviceJob(record);
  } else if (KVEqual(eventName, kTallyhoManagerEvent_DeviceRemoved)) {
    discovery->OnDeviceRemoved(record);
  } else if (KVEqual(eventName, kTallyhoManagerEvent_BrowseFailed)) {
    // Nothing listed is known to be there any more; the next browse lists
    // again what still is, and reports resolved before now must not.
    {
      CriticalSectionLock hold(&discovery->lock);
      // If reports 7 and 8 are still being resolved, this mark becomes 9: AddOrUpdateDevice
      // refuses both, and the next report, numbered 10, passes. It is set before the list is
      // emptied, so neither can slip back in between.
      discovery->clearedSequence = discovery->NextSequence();
    }
    discovery->RemoveAllDevices();
    discovery->RetryBrowsingLater();
  }
}

// One counter serves reports, removals and failed browses, so their numbers can be compared with
// each other. AddOrUpdateDevice takes 0 to mean no number.
uint64_t BaseDiscovery::NextSequence() {
  CriticalSectionLock hold(&lock);
  return ++lastSequence;
}

int32_t BaseDiscovery::StartDeviceJob(KVTypeRef record) {
  // The job is worked on after this callback has returned, so it gets a record of its own.
  KVTypeRef copy = KVCreateDeepCopy(nullptr, record);
  if (!copy) return kNoMemoryErr;
  std::string name = SequenceKey(copy);
  // Held until the job is queued, so that numbers rise in the order in which jobs enter the queue
  // and an older report cannot replace a newer one.
  CriticalSectionLock hold(&lock);
  auto *job = new DiscoveryJob{this, copy, NextSequence(), name};
  // Counted before the sweep below, so that the sweep keeps the mark of this name. OnJobDone takes
  // the count back, once for each job.
  ++jobsOfName[name];
  // Marks of names without jobs matter only to reports that no longer come.
  if (appliedSequence.size() > 2 * jobsOfName.size() + 256) {
    // Removals also leave marks for names without jobs, which no OnJobDone clears. With jobs for 3
    // names the sweep starts at 263 marks, one over 2 * 3 + 256.
    std::erase_if(appliedSequence, [&](const auto &entry) { return jobsOfName.count(entry.first) == 0; });
  }
  return QueueJob(DeviceKeyOf(copy), job);
}

// The caller holds the lock. Once the last job of a name is gone, no report with an older number
// can still arrive, so the mark is dropped together with the count.
void BaseDiscovery::OnJobDone(const std::string &name) {
  auto found = jobsOfName.find(name);
  if (found == jobsOfName.end() || --found->second > 0) return;
  jobsOfName.erase(found);
  appliedSequence.erase(name);
}

// Falls back to the name when the record has no key, so that such reports still replace each other
// in the queue.
std::string BaseDiscovery::DeviceKeyOf(KVTypeRef record) {
  std::string key = RecordKey(record);
  return key.empty() ? SequenceKey(record) : key;
}

void BaseDiscovery::OnDeviceUpdated(KVTypeRef record, uint64_t sequence) {
  KVTypeRef copy = KVCreateDeepCopy(nullptr, record);
  if (!copy) return;
  // The manager may be replaced by a restart while this worker resolves.
  TallyhoManagerRef resolver = nullptr;
  {
    CriticalSectionLock hold(&lock);
    if (manager && TallyhoManager_Retain(manager) == kNoErr) resolver = manager;
  }
  TallyhoAddressEntry *addresses = nullptr;
  // Resolved without the lock, so that several workers can resolve side by side and the list stays
  // usable meanwhile.
  int32_t error = resolver ? TallyhoManager_Resolve(resolver, copy, kTallyhoResolveAllDomains, &addresses)
                           : kNotPreparedErr;
  if (resolver) TallyhoManager_Release(resolver);
  if (error != kNoErr) {
    KVRelease(copy);
    return;
  }
  std::string ipv4;
  std::string ipv6;
  GetAddressTextsNoPort(addresses, &ipv4, &ipv6);
  TallyhoManager_FreeAddressList(addresses);
  if (!ipv4.empty()) {
    KVStringRef text = KVStringCreateWithCString(nullptr, ipv4.c_str(), kKVStringEncodingUTF8);
    if (text) KVDictionarySetValue(copy, KVSTR("addr"), text);
    KVRelease(text);
  }
  if (!ipv6.empty()) {
    KVStringRef text = KVStringCreateWithCString(nullptr, ipv6.c_str(), kKVStringEncodingUTF8);
    if (text) KVDictionarySetValue(copy, KVSTR("addr6"), text);
    KVRelease(text);
  }
  BaseStation *station = nullptr;
  // Hands the station over. Whether the report is still current is tested only there, after the
  // slow part.
  if (ParseDeviceRecord(copy, &station) == kNoErr) AddOrUpdateDevice(station, true, copy, sequence);
  KVRelease(copy);
}

// Job counts, sequence marks and listed stations all use the name in the form made here; treating
// it differently in one place would break their match. On an error name is left as it was.
int32_t Discovery_StationNameFromRecord(KVTypeRef record, std::string *name) {
  KVTypeRef nameObject = KVDictionaryGetValue(record, KVSTR("name"));
  if (!nameObject) return kNotFoundErr;
  char *text = nullptr;
  int32_t error = KVStringCopyUTF8(nameObject, &text);
  if (error != kNoErr) return error;
  size_t length = strlen(text);
  if (ValidateUTF8(text, length) != kNoErr) {
    // An invalid text is shortened once, with a limit one byte under its length, which can shed a
    // character cut off at the end. If the rest is still invalid the name becomes empty, and the
    // result is still kNoErr.
    length = length > 0 ? UTF8TruncatedLength(text, length, length - 1) : 0;
    if (ValidateUTF8(text, length) != kNoErr) length = 0;
  }
  name->assign(text, length);
  free(text);
  return kNoErr;
}

int32_t BaseDiscovery::ParseDeviceRecord(KVTypeRef record, BaseStation **outStation) {
  *outStation = nullptr;
  KVTypeRef txt = KVDictionaryGetValue(record, KVSTR("txt"));
  if (!txt) return kNotFoundErr;
  BaseStation *station = nullptr;
  if (int32_t made = NewBaseStation(&station); made != kNoErr) return made;
  // The station belongs to this function until it is handed out, so an error from here on must go
  // through fail, or the station would leak.
  auto fail = [station](int32_t error) {
    delete station;
    return error;
  };
  for (KVTypeRef key : {static_cast<KVTypeRef>(KVSTR("addr")), static_cast<KVTypeRef>(KVSTR("addr6"))}) {
    KVTypeRef address = KVDictionaryGetValue(record, key);
    if (address) station->AddAddressFromObject(address);
  }
  std::string name;
  int32_t error = Discovery_StationNameFromRecord(record, &name);
  if (error != kNoErr) return fail(error);
  station->SetStringProperty(C("syNm"), name.c_str(), kModeDevice);
  station->sourceFlags = kStationSourceDiscovery;
  KVTypeRef firstService = nullptr;
  error = FirstServiceIndex(record, &firstService, &station->interfaceIndex);
  if (error != kNoErr) return fail(error);
  if (firstService) {
    KVTypeRef interfaceName = KVDictionaryGetValue(firstService, KVSTR("ifname"));
    if (interfaceName) {
      char *text = nullptr;
      error = KVStringCopyUTF8(interfaceName, &text);
      if (error != kNoErr) return fail(error);
      station->interfaceName = text;
      free(text);
    }
  }
  // A missing required value rejects the whole record, a missing optional one is passed over. A
  // value that SetProperty refuses rejects the record in either case.
  static const struct {
    const char *code;
    bool required;
  } kValues[] = {{"syWD", true}, {"syDs", false}, {"syVs", true}, {"srcv", false}, {"syFl", true},
                 {"raMA", false}, {"raM2", false}, {"waMA", false}, {"laMA", false}};
  for (const auto &entry : kValues) {
    KVStringRef key = KVStringCreateWithCString(nullptr, entry.code, kKVStringEncodingUTF8);
    KVTypeRef value = key ? KVDictionaryGetValue(txt, key) : nullptr;
    KVRelease(key);
    if (!value) {
      if (entry.required) return fail(kNotFoundErr);
      continue;
    }
    uint32_t code = C({entry.code[0], entry.code[1], entry.code[2], entry.code[3], 0});
    error = station->SetProperty(code, value, kModeDevice);
    if (error != kNoErr) return fail(error);
  }
  std::string radioMAC = StringValue(station, "raMA");
  // The WAN MAC serves as identifier only when the record gives no radio MAC.
  station->identifier = radioMAC.empty() ? StringValue(station, "waMA") : radioMAC;
  station->DeriveCapabilities(false);
  *outStation = station;
  return kNoErr;
}

// Applies one report to the list and tells the observers under the same lock, so their messages
// are posted in the order of the changes. With ownsStation the station is deleted at the end, also
// when the report is out of date.
void BaseDiscovery::AddOrUpdateDevice(BaseStation *station, bool ownsStation, KVTypeRef record, uint64_t sequence) {
  {
    CriticalSectionLock hold(&lock);
    bool current = true;
    if (sequence != 0) {
      uint64_t &applied = appliedSequence[SequenceKey(record)];
      // After a removal has marked the name with 12, a late report 11 is refused, while report 13
      // passes and becomes the new mark. A sequence of 0 skips the test.
      if (sequence < applied || sequence < clearedSequence) {
        current = false;
      } else {
        applied = sequence;
      }
    }
    if (current) {
      UINT message = 0;
      size_t index = FindReportedEntry(station, record);
      if (index < devices.size()) {
        BaseStation *entry = devices[index];
        bool wasDiscovered = IsDiscovered(entry);
        // Compared before the merge, which overwrites the name and interface of entry.
        bool moved = entry->interfaceIndex != station->interfaceIndex ||
                     StringValue(entry, "syNm") != StringValue(station, "syNm");
        Discovery_MergeAdvertisedProperties(station, entry);
        entry->reportTime = SyncClock_Now();
        // The merge can change the source flags. The count is put right first, because TakeEntry
        // and InsertEntry below adjust it by the new flags.
        if (wasDiscovered && !IsDiscovered(entry)) ++undiscoveredEntries;
        if (!wasDiscovered && IsDiscovered(entry)) --undiscoveredEntries;
        if (moved) {
          // The list stays ordered by name, then interface.
          TakeEntry(index);
          // The entry had to leave the list first: with its new name at the old place it would
          // mislead the binary search for the new position.
          InsertEntry(entry, record);
        } else {
          ReplaceRecord(index, record);
        }
        RemoveDuplicates(station);
        message = WM_WD_DEVICE_UPDATED;
      } else if (BaseStation *copy = NewBaseStationCopy(*station); copy != nullptr) {
        copy->reportTime = SyncClock_Now();
        InsertEntry(copy, record);
        message = WM_WD_DEVICE_ADDED;
      }
      // A station that could not be copied is neither listed nor announced.
      if (message != 0) {
        NotifyObservers(message, station);
        PostLocalNotification("com.corva.discovery.baseadded", record);
      }
    }
  }
  if (ownsStation) delete station;
}

// Tries for the same advertisement first and then for the manager's device key, by which a renamed
// station still finds its entry. A result of devices.size() means not found, as in
// FindEntryOfDevice and IndexOf.
size_t BaseDiscovery::FindReportedEntry(BaseStation *station, KVTypeRef record) {
  // The list is ordered by name: a discovered station's advertisement is
  // among the entries of its name.
  const bool discovered = IsDiscovered(station);
  std::string name = StringValue(station, "syNm");
  for (size_t index = discovered ? FirstWithName(name) : 0; index < devices.size(); ++index) {
    if (discovered && StringValue(devices[index], "syNm") != name) break;
    if (Discovery_IsSameAdvertisement(devices[index], station, false)) return index;
  }
  return FindEntryOfDevice(record);
}

size_t BaseDiscovery::FindEntryOfDevice(KVTypeRef record) {
  std::string key = RecordKey(record);
  if (key.empty()) return devices.size();
  auto found = entryByKey.find(key);
  return found == entryByKey.end() ? devices.size() : IndexOf(found->second);
}

// Binary search for the first entry whose name is not less than name. For Attic, Hall, Hall,
// Office and the name Hall it probes 2, 1 and 0 and returns 1; for a name that is not listed it
// returns the place where it would stand.
size_t BaseDiscovery::FirstWithName(const std::string &name) {
  size_t low = 0;
  size_t high = devices.size();
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    if (StringValue(devices[middle], "syNm").compare(name) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// Narrows the search by name and then compares pointers, so the entry must still carry the name it
// was sorted in with.
size_t BaseDiscovery::IndexOf(BaseStation *entry) {
  std::string name = StringValue(entry, "syNm");
  for (size_t index = FirstWithName(name); index < devices.size(); ++index) {
    if (devices[index] == entry) return index;
    if (StringValue(devices[index], "syNm") != name) break;
  }
  return devices.size();
}

// devices and rawRecords run in parallel, so both get their element at the same position. The list
// takes over entry and keeps its own reference to record.
void BaseDiscovery::InsertEntry(BaseStation *entry, KVTypeRef record) {
  auto position = static_cast<std::ptrdiff_t>(FindInsertPosition(entry));
  devices.insert(devices.begin() + position, entry);
  rawRecords.insert(rawRecords.begin() + position, KVRetain(record));
  std::string key = RecordKey(record);
  if (!key.empty()) entryByKey[key] = entry;
  if (!IsDiscovered(entry)) ++undiscoveredEntries;
}

// Undoes InsertEntry and hands the entry to the caller, who deletes it or inserts it again. The
// key is forgotten only if it still leads to this entry, as another entry may have taken it over
// since.
BaseStation *BaseDiscovery::TakeEntry(size_t index) {
  BaseStation *entry = devices[index];
  auto found = entryByKey.find(RecordKey(rawRecords[index]));
  if (found != entryByKey.end() && found->second == entry) entryByKey.erase(found);
  if (!IsDiscovered(entry)) --undiscoveredEntries;
  KVRelease(rawRecords[index]);
  devices.erase(devices.begin() + static_cast<std::ptrdiff_t>(index));
  rawRecords.erase(rawRecords.begin() + static_cast<std::ptrdiff_t>(index));
  return entry;
}

void BaseDiscovery::ReplaceRecord(size_t index, KVTypeRef record) {
  BaseStation *entry = devices[index];
  auto found = entryByKey.find(RecordKey(rawRecords[index]));
  if (found != entryByKey.end() && found->second == entry) entryByKey.erase(found);
  // Retained before the old one is released, so the record survives when both are the same object.
  KVRetain(record);
  KVRelease(rawRecords[index]);
  rawRecords[index] = record;
  std::string key = RecordKey(record);
  if (!key.empty()) entryByKey[key] = entry;
}

// Binary search by name, then by interface; an equal entry puts the new one right behind it. With
// Hall on interfaces 1 and 4 and a new Hall on 3, probe 0 sends the search right, probe 1 compares
// as less, and the result is 1, between the two.
int32_t BaseDiscovery::FindInsertPosition(BaseStation *station) {
  if (devices.empty()) return 0;
  std::string name = StringValue(station, "syNm");
  int32_t low = 0;
  int32_t high = static_cast<int32_t>(devices.size()) - 1;
  int32_t probe = 0;
  int comparison = 0;
  while (low <= high) {
    probe = (low + high) / 2;
    std::string other = StringValue(devices[static_cast<size_t>(probe)], "syNm");
    comparison = name.compare(other);
    if (comparison == 0) {
      // Subtracted in 64 bits because the index is unsigned: 3 minus 4 would wrap to a huge number
      // in 32 bits.
      int64_t difference = static_cast<int64_t>(station->interfaceIndex) -
                           static_cast<int64_t>(devices[static_cast<size_t>(probe)]->interfaceIndex);
      if (difference == 0) return probe + 1;
      comparison = difference < 0 ? -1 : 1;
    }
    if (comparison < 0) {
      high = probe - 1;
    } else {
      low = probe + 1;
    }
  }
  return comparison < 0 ? probe : probe + 1;
}

// Returns true when at least one message was posted. Each recipient gets a copy of its own and has
// to delete it; station stays with the caller.
bool BaseDiscovery::NotifyObservers(UINT message, BaseStation *station) {
  uint8_t macA[6] = {};
  uint8_t macB[6] = {};
  if (station) {
    ParseMAC(station, "raMA", macA);
    ParseMAC(station, "raM2", macB);
  }
  uint32_t bit = EventBit(message);
  if (bit == 0) return false;
  bool posted = false;
  CriticalSectionLock hold(&lock);
  for (const DiscoveryObserver &observer : observers) {
    // A filter of zeros lets every station through; any other must equal one of the two radio
    // MACs. The cleared message concerns the whole list and ignores the filters.
    if (message != WM_WD_DEVICES_CLEARED && !AllZero(observer.macFilter) &&
        memcmp(observer.macFilter, macA, 6) != 0 && (AllZero(macB) || memcmp(observer.macFilter, macB, 6) != 0)) {
      continue;
    }
    if ((observer.eventMask & bit) == 0) continue;
    BaseStation *copy = nullptr;
    if (station != nullptr && (copy = NewBaseStationCopy(*station)) == nullptr) continue;
    if (PostMessageW(observer.window, message, 1, reinterpret_cast<LPARAM>(copy))) {
      posted = true;
    } else {
      // The message was not posted, so no receiver will delete this copy.
      delete copy;
    }
  }
  return posted;
}

void BaseDiscovery::OnDeviceRemoved(KVTypeRef record) {
  if (!record || !KVDictionaryGetValue(record, KVSTR("txt"))) return;
  std::string name;
  if (Discovery_StationNameFromRecord(record, &name) != kNoErr) return;
  BaseStation *station = nullptr;
  if (NewBaseStation(&station) != kNoErr) return;
  station->sourceFlags = kStationSourceDiscovery;
  station->SetStringProperty(C("syNm"), name.c_str(), kModeDevice);
  KVTypeRef firstService = nullptr;
  if (FirstServiceIndex(record, &firstService, &station->interfaceIndex) != kNoErr) {
    delete station;
    return;
  }
  {
    // Workers of reports issued before this removal must not list it again;
    // a report still waiting is dropped.
    CriticalSectionLock hold(&lock);
    appliedSequence[name] = NextSequence();
    DropWaitingJob(DeviceKeyOf(record));
    // Removed under the interface its entry is listed with (FindEntryOfDevice).
    size_t index = FindEntryOfDevice(record);
    if (index < devices.size()) station->interfaceIndex = devices[index]->interfaceIndex;
  }
  RemoveDevice(station);
  PostLocalNotification("com.corva.discovery.baseremoved", record);
}

// Takes over station, which first describes what to remove and then becomes the content of the
// removal message.
void BaseDiscovery::RemoveDevice(BaseStation *station) {
  {
    CriticalSectionLock hold(&lock);
    // A discovered station matches only entries of its name.
    std::string name = StringValue(station, "syNm");
    size_t index = IsDiscovered(station) ? FirstWithName(name) : 0;
    while (index < devices.size()) {
      BaseStation *entry = devices[index];
      if (IsDiscovered(station) && StringValue(entry, "syNm") != name) break;
      // Compares by name and interface alone for discovered stations, because the one built by
      // OnDeviceRemoved carries no MAC.
      if (!Discovery_IsSameAdvertisement(entry, station, true)) {
        ++index;
        continue;
      }
      // The following entry moves up to this place, so index is not advanced.
      TakeEntry(index);
      std::string radioMAC = StringValue(entry, "raMA");
      // The MACs are carried over before the entry is deleted, since NotifyObservers filters by
      // the radio MACs and RemoveDuplicates compares the WAN MAC.
      CopyDeviceValue(entry, station, C("raMA"));
      station->identifier = radioMAC;
      CopyDeviceValue(entry, station, C("raM2"));
      CopyDeviceValue(entry, station, C("laMA"));
      CopyDeviceValue(entry, station, C("waMA"));
      delete entry;
    }
  }
  NotifyObservers(WM_WD_DEVICE_REMOVED, station);
  RemoveDuplicates(station);
  delete station;
}

void BaseDiscovery::RemoveAllDevices() {
  {
    CriticalSectionLock hold(&lock);
    while (!devices.empty()) delete TakeEntry(devices.size() - 1);
  }
  // One message without a station stands for the whole list, in place of a removal for each entry.
  NotifyObservers(WM_WD_DEVICES_CLEARED, nullptr);
}

// Lets entries from other sources give way once the station with their WAN MAC is discovered. A
// discovered station triggers this only when it has an address; for any other, a discovered entry
// with the same WAN MAC must be listed.
void BaseDiscovery::RemoveDuplicates(BaseStation *station) {
  CriticalSectionLock hold(&lock);
  // Only entries that were not discovered are ever removed here.
  if (undiscoveredEntries == 0) return;
  std::string wanMAC = StringValue(station, "waMA");
  bool condition = false;
  if (IsDiscovered(station)) {
    condition = !station->AddressText().empty();
  } else {
    for (BaseStation *entry : devices) {
      if (IsDiscovered(entry) && StringValue(entry, "waMA") == wanMAC) condition = true;
    }
  }
  if (!condition) return;
  size_t index = 0;
  while (index < devices.size()) {
    BaseStation *entry = devices[index];
    if (IsDiscovered(entry) || StringValue(entry, "waMA") != wanMAC) {
      ++index;
      continue;
    }
    // Sent while the entry still exists, as the observers' copies are made from it.
    NotifyObservers(WM_WD_DEVICE_REMOVED, entry);
    delete TakeEntry(index);
  }
}

// A window may register several times with different filters. A repeat of the same window and
// filter is ignored, its event mask included.
void BaseDiscovery::AddObserver(HWND window, const uint8_t macFilter[6], uint32_t eventMask) {
  CriticalSectionLock hold(&lock);
  for (const DiscoveryObserver &observer : observers) {
    if (observer.window == window && memcmp(observer.macFilter, macFilter, 6) == 0) return;
  }
  DiscoveryObserver observer{window, eventMask, {}};
  memcpy(observer.macFilter, macFilter, 6);
  observers.push_back(observer);
  // The hook is set only when the caller runs on the window's own thread. It frees the station
  // copy of a message that is dropped before anybody handles it.
  if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
    SetMessageDropHook(window, Discovery_FreeDroppedMessage);
  }
}

void BaseDiscovery::RemoveObserver(HWND window, const uint8_t macFilter[6], bool allFilters) {
  CriticalSectionLock hold(&lock);
  std::erase_if(observers, [&](const DiscoveryObserver &observer) {
    return observer.window == window && (allFilters || memcmp(observer.macFilter, macFilter, 6) == 0);
  });
}

// Does not wait: -1 also comes back when another thread holds the lock, so it is no proof that the
// station is not listed. Callers that already hold the lock get in, as the same thread may enter
// again.
int32_t BaseDiscovery::FindDeviceIndex(BaseStation *station) {
  if (!TryEnterCriticalSection(&lock)) return -1;
  int32_t found = -1;
  for (size_t index = 0; index < devices.size(); ++index) {
    if (Discovery_IsSameAdvertisement(devices[index], station, false) ||
        Discovery_IsSameDevice(devices[index], station, false)) {
      found = static_cast<int32_t>(index);
      break;
    }
  }
  LeaveCriticalSection(&lock);
  return found;
}

// The entry still belongs to the list and is deleted with its removal, which is why
// MergeDiscoveredInto holds the lock for as long as it uses the pointer.
BaseStation *BaseDiscovery::FindListedDevice(BaseStation *station) {
  if (!TryEnterCriticalSection(&lock)) return nullptr;
  int32_t index = FindDeviceIndex(station);
  BaseStation *entry = index >= 0 ? devices[static_cast<size_t>(index)] : nullptr;
  LeaveCriticalSection(&lock);
  return entry;
}

// The record is retained, so the caller must release it. Null means not listed or that the lock
// was busy.
KVTypeRef BaseDiscovery::GetDeviceRecord(BaseStation *station) {
  if (!TryEnterCriticalSection(&lock)) return nullptr;
  int32_t index = FindDeviceIndex(station);
  KVTypeRef record = nullptr;
  if (index >= 0 && static_cast<size_t>(index) < rawRecords.size()) record = KVRetain(rawRecords[index]);
  LeaveCriticalSection(&lock);
  return record;
}

// Brings a station of the caller up to date from its discovered entry; entries from other sources
// are not used. False can also mean that the lock was busy.
bool BaseDiscovery::MergeDiscoveredInto(BaseStation *station) {
  if (!TryEnterCriticalSection(&lock)) return false;
  BaseStation *entry = FindListedDevice(station);
  bool merged = false;
  if (entry && IsDiscovered(entry)) {
    Discovery_MergeAdvertisedProperties(entry, station);
    merged = true;
  }
  LeaveCriticalSection(&lock);
  return merged;
}

std::vector<std::string> BaseDiscovery::ListedNames() {
  CriticalSectionLock hold(&lock);
  std::vector<std::string> names;
  for (BaseStation *station : devices) names.push_back(StringValue(station, "syNm"));
  return names;
}

// The copies belong to the caller, who can use them without the lock while the list changes.
std::vector<std::unique_ptr<BaseStation>> BaseDiscovery::CopyListedDevices() {
  CriticalSectionLock hold(&lock);
  std::vector<std::unique_ptr<BaseStation>> copies;
  for (BaseStation *station : devices) copies.push_back(std::make_unique<BaseStation>(*station));
  return copies;
}

// ---- Comparisons and merging ----

bool Discovery_IsSameAdvertisement(BaseStation *a, BaseStation *b, bool nameOnly) {
  bool discoveredA = IsDiscovered(a);
  // A discovered station and one from another source do not count as the same advertisement, even
  // with equal MACs.
  if (discoveredA != IsDiscovered(b)) return false;
  if (discoveredA) {
    // Interface 0 stands for unknown and matches any other: 0 and 3 agree, 2 and 3 do not.
    if (a->interfaceIndex != b->interfaceIndex && a->interfaceIndex != 0 && b->interfaceIndex != 0) return false;
    if (StringValue(a, "syNm") != StringValue(b, "syNm")) return false;
    return nameOnly || SameValidMAC(StringValue(a, "waMA"), StringValue(b, "waMA"));
  }
  return SameValidMAC(StringValue(a, "waMA"), StringValue(b, "waMA")) && a->AddressText() == b->AddressText();
}

// Tries all four pairings, because the radio that one station lists first may be the second of the
// other.
bool Discovery_IsSameRadio(BaseStation *a, BaseStation *b) {
  std::string radioA = StringValue(a, "raMA");
  std::string radioB = StringValue(b, "raMA");
  std::string secondA = StringValue(a, "raM2");
  std::string secondB = StringValue(b, "raM2");
  return SameValidMAC(radioA, radioB) || SameValidMAC(secondA, radioB) || SameValidMAC(secondA, secondB) ||
         SameValidMAC(secondB, radioA);
}

bool Discovery_IsSameDevice(BaseStation *a, BaseStation *b, bool) {
  return Discovery_IsSameRadio(a, b) || SameValidMAC(StringValue(a, "waMA"), StringValue(b, "waMA")) ||
         SameValidMAC(StringValue(a, "laMA"), StringValue(b, "laMA"));
}

// Keeps a version that is already there. Otherwise, if the description begins with one of the two
// prefixes, the text behind the prefix becomes the version: a prefix followed by 7.6 gives 7.6.
void Discovery_FillVersionFromDescription(BaseStation *station) {
  if (!StringValue(station, "syVs").empty()) return;
  std::string description = StringValue(station, "syDs");
  if (description.empty()) return;
  for (const char *prefix : {"Corva Base Station V", "Corva Hoardbox V"}) {
    size_t length = strlen(prefix);
    if (description.compare(0, length, prefix) == 0) {
      station->SetStringProperty(C("syVs"), description.c_str() + length, kModeDevice);
      return;
    }
  }
}

void Discovery_MergeAdvertisedProperties(BaseStation *from, BaseStation *to) {
  std::string version = StringValue(from, "syVs");
  if (!version.empty()) {
    to->SetStringProperty(C("syVs"), version.c_str(), kModeDevice);
  } else {
    std::string description = StringValue(from, "syDs");
    if (!description.empty()) {
      to->SetStringProperty(C("syDs"), description.c_str(), kModeDevice);
      // Has an effect only when to has no version yet.
      Discovery_FillVersionFromDescription(to);
    }
  }
  CopyDeviceValue(from, to, C("srcv"));
  // Added to the addresses that to already has; none are taken away here.
  for (const BaseStationAddress &record : from->AddressRecords()) to->AddAddressRecord(record);
  CopyDeviceValue(from, to, C("syFl"));
  to->sourceFlags = from->sourceFlags;
  to->interfaceIndex = from->interfaceIndex;
  to->interfaceName = from->interfaceName;
  std::string name = StringValue(from, "syNm");
  to->SetStringProperty(C("syNm"), name.c_str(), kModeDevice);
  CopyDeviceValue(from, to, C("syWD"));
  // Written even when from has no such value, unlike those that go through CopyDeviceValue.
  for (const char *code : {"waMA", "laMA", "raMA"}) {
    std::string text = StringValue(from, code);
    to->SetStringProperty(C({code[0], code[1], code[2], code[3], 0}), text.c_str(), kModeDevice);
  }
  to->identifier = StringValue(from, "raMA");
  CopyDeviceValue(from, to, C("raM2"));
}

void Discovery_FreeDroppedMessage(HWND, UINT message, WPARAM, LPARAM lParam) {
  // These three messages carry a station copy in lParam; the cleared message is posted without
  // one.
  if (message == WM_WD_DEVICE_ADDED || message == WM_WD_DEVICE_UPDATED || message == WM_WD_DEVICE_REMOVED) {
    delete reinterpret_cast<BaseStation *>(lParam);
  }
}
