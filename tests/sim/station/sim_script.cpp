/*
 * Keeps what tests dictate and what the served commands log in one object that test threads and
 * connection threads share. One mutex guards all of it, and values go in and out as copies, so no
 * caller holds a reference into state another thread may change. Settings stay in force until
 * replaced or cleared, while logs and events only grow. One condition variable serves both the
 * wait for events and the wait for monitor starts, so a change to either wakes every waiter, which
 * then tests its own condition.
 */
#include "tests/sim/station/sim_script.h"

#include <chrono>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"

namespace {

// The functions later callers use; each answers status 0 and empty outputs
// until a test sets its knobs.
const char *const kKnownFunctions[] = {
    "wsc.start",          "wsc.stop",          "wsc.authorize",          "diskd.disconnectAll",
    "diskd.eraseDisk",    "diskd.archiveDisk", "diskd.cancelEraseDisk", "diskd.cancelArchiveDisk",
    "diskd.cancelMigrateDisk", "dhcp.client.lease.action", "snapjoin.ignoreEnrollee",
};

}  // namespace

SimEvent SimEvent_Object(KVTypeRef object) {
  SimEvent event;
  KVDataRef data = nullptr;
  if (KVBinaryWrite(nullptr, object, &data) == 0) {
    const uint8_t *bytes = KVDataGetBytePtr(data);
    event.payload.assign(bytes, bytes + KVDataGetLength(data));
    KVRelease(data);
  }
  return event;
}

void SimScript::SetElementStatus(uint32_t code, int32_t status) {
  std::lock_guard<std::mutex> lock(mutex_);
  elementStatuses_[code] = status;
}

void SimScript::ClearElementStatus(uint32_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  elementStatuses_.erase(code);
}

// The flag is needed besides the status because 0 can be scripted too: after
// SetElementStatus(code, 0) an element is answered 0 without being applied, while an unscripted
// code also gives 0 here but is applied.
int32_t SimScript::ElementStatus(uint32_t code, bool *scripted) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto entry = elementStatuses_.find(code);
  *scripted = entry != elementStatuses_.end();
  return *scripted ? entry->second : 0;
}

void SimScript::SetExtraSetStatuses(const std::vector<int32_t> &statuses) {
  std::lock_guard<std::mutex> lock(mutex_);
  extraSetStatuses_ = statuses;
}

std::vector<int32_t> SimScript::ExtraSetStatuses() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return extraSetStatuses_;
}

void SimScript::SetReadStatus(uint32_t code, int32_t status) {
  std::lock_guard<std::mutex> lock(mutex_);
  readStatuses_[code] = status;
}

int32_t SimScript::ReadStatus(uint32_t code, bool *scripted) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto entry = readStatuses_.find(code);
  *scripted = entry != readStatuses_.end();
  return *scripted ? entry->second : 0;
}

void SimScript::SetReadEndStatus(int32_t status) {
  std::lock_guard<std::mutex> lock(mutex_);
  readEndStatus_ = status;
}

int32_t SimScript::ReadEndStatus() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return readEndStatus_;
}

void SimScript::SetHugeReadValues(bool huge) {
  std::lock_guard<std::mutex> lock(mutex_);
  hugeReadValues_ = huge;
}

bool SimScript::HugeReadValues() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hugeReadValues_;
}

void SimScript::PushEvent(const SimEvent &event) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
  }
  changed_.notify_all();
}

// Events are never removed, so this is also the index the next pushed event will get: with 3
// events stored, the next one has index 3.
size_t SimScript::EventCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_.size();
}

bool SimScript::WaitEvent(size_t index, SimEvent *event) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Index 2 needs at least 3 events. The short limit lets a caller look for other reasons to end
  // between two waits.
  if (!changed_.wait_for(lock, std::chrono::milliseconds(50), [&] { return events_.size() > index; })) return false;
  *event = events_[index];
  return true;
}

size_t SimScript::MonitorStarts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return monitorStarts_;
}

void SimScript::CountMonitorStart() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++monitorStarts_;
  }
  changed_.notify_all();
}

// Counts starts, not open streams, so streams that have ended still count; a count of 0 is met at
// once.
bool SimScript::WaitForMonitorStarts(size_t count) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return monitorStarts_ >= count; });
}

// Replaces all knobs of the function at once, and makes a name outside the built-in list known to
// the station.
void SimScript::SetFunction(const std::string &function, const SimFunctionKnobs &knobs) {
  std::lock_guard<std::mutex> lock(mutex_);
  functions_[function] = knobs;
}

bool SimScript::Function(const std::string &function, SimFunctionKnobs *knobs) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto entry = functions_.find(function);
  // Knobs a test has set win over the defaults of a built-in function.
  if (entry != functions_.end()) {
    *knobs = entry->second;
    return true;
  }
  for (const char *known : kKnownFunctions) {
    if (function == known) {
      *knobs = SimFunctionKnobs();
      return true;
    }
  }
  return false;
}

void SimScript::LogCall(const SimFunctionCall &call) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(call);
}

std::vector<SimFunctionCall> SimScript::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

// SimSet_Serve logs the set before it adds the extra and closing statuses, so codes and statuses
// pair up one to one with the elements received.
void SimScript::LogSet(const SimSetRequest &set) {
  std::lock_guard<std::mutex> lock(mutex_);
  sets_.push_back(set);
}

std::vector<SimSetRequest> SimScript::Sets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sets_;
}

void SimScript::LogUpload(const SimFirmwareUpload &upload) {
  std::lock_guard<std::mutex> lock(mutex_);
  uploads_.push_back(upload);
}

std::vector<SimFirmwareUpload> SimScript::Uploads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return uploads_;
}

void SimScript::LogDictionary(const std::vector<uint8_t> &kvb0) {
  std::lock_guard<std::mutex> lock(mutex_);
  dictionaries_.push_back(kvb0);
}

std::vector<std::vector<uint8_t>> SimScript::Dictionaries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dictionaries_;
}
