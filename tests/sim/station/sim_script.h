// What tests script into the simulated station beyond its store: statuses of
// set and get elements, events of the monitor stream, the remote functions'
// knobs, and the logs of what commands 3, 21, 25 and 29 received (firmware
// sent as fuup is logged as an upload too). Every function may be called
// from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/kv/kv_object.h"

// One event of the monitor stream. The payload follows an 8-byte prefix that
// announces its length (empty: an event of length 0); drop closes the stream
// instead.
struct SimEvent {
  std::vector<uint8_t> payload;
  bool drop = false;
};

// The KVB0 of object as an event payload; an empty payload when it has no
// KVB0 form.
SimEvent SimEvent_Object(KVTypeRef object);

// Behaviour of one remote function (command 25).
struct SimFunctionKnobs {
  int32_t status = 0;
  bool omitOutputs = false;     // the reply lacks "outputs"
  bool emptyBody = false;       // the reply header announces no body
  int32_t delayMs = 0;          // real time before the reply
  std::vector<uint8_t> outputs;  // KVB0 of the outputs dictionary; empty: {}
  // Once the reply is out, each event's values are stored and the event is
  // appended to the monitor streams, in order: a task the call started
  // reporting its progress and its end.
  std::vector<SimEvent> events;
};

struct SimFunctionCall {
  std::string function;
  std::vector<uint8_t> inputs;  // KVB0 of the inputs as received
};

// One command-21 request: the codes of its elements in order.
struct SimSetRequest {
  std::vector<uint32_t> codes;
  std::vector<int32_t> statuses;
};

struct SimFirmwareUpload {
  uint32_t size = 0;
  uint32_t productId = 0;
  uint32_t version = 0;
  int32_t status = 0;
};

// Statuses the station gives uploads and elements.
enum SimScriptStatus : int32_t {
  kSimStatusImageProduct = -29,  // a firmware image for another product
};

class SimScript {
 public:
  // The status every element of this code gets (nothing is applied).
  void SetElementStatus(uint32_t code, int32_t status);
  // Elements of this code are applied again.
  void ClearElementStatus(uint32_t code);
  int32_t ElementStatus(uint32_t code, bool *scripted) const;
  // Status elements every set reply adds after those of its elements and
  // before the closing one, each under the code of the last element.
  void SetExtraSetStatuses(const std::vector<int32_t> &statuses);
  std::vector<int32_t> ExtraSetStatuses() const;
  // The status of the error element a get request receives for this code in
  // place of its value.
  void SetReadStatus(uint32_t code, int32_t status);
  int32_t ReadStatus(uint32_t code, bool *scripted) const;
  // The status in the terminator of every get reply (0 unless set).
  void SetReadEndStatus(int32_t status);
  int32_t ReadEndStatus() const;
  // Every get reply holds only the value of its first code: the largest a
  // reply may carry, KVB0 of empty dictionaries (off unless set).
  void SetHugeReadValues(bool huge);
  bool HugeReadValues() const;

  // Appended to every open monitor stream (and those started later read
  // only what is pushed after they started).
  void PushEvent(const SimEvent &event);
  size_t EventCount() const;
  // Waits up to 50 ms for the event at index; false when it is not there yet.
  bool WaitEvent(size_t index, SimEvent *event);
  size_t MonitorStarts() const;
  void CountMonitorStart();
  // Waits (30 s real-time bound) until count monitor streams were started.
  bool WaitForMonitorStarts(size_t count) const;

  void SetFunction(const std::string &function, const SimFunctionKnobs &knobs);
  // The knobs of a known function; false for a function the station lacks.
  bool Function(const std::string &function, SimFunctionKnobs *knobs) const;
  void LogCall(const SimFunctionCall &call);
  std::vector<SimFunctionCall> Calls() const;

  void LogSet(const SimSetRequest &set);
  std::vector<SimSetRequest> Sets() const;
  void LogUpload(const SimFirmwareUpload &upload);
  std::vector<SimFirmwareUpload> Uploads() const;
  void LogDictionary(const std::vector<uint8_t> &kvb0);
  std::vector<std::vector<uint8_t>> Dictionaries() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<uint32_t, int32_t> elementStatuses_;
  std::vector<int32_t> extraSetStatuses_;
  std::map<uint32_t, int32_t> readStatuses_;
  int32_t readEndStatus_ = 0;
  bool hugeReadValues_ = false;
  std::vector<SimEvent> events_;
  size_t monitorStarts_ = 0;
  std::map<std::string, SimFunctionKnobs> functions_;
  std::vector<SimFunctionCall> calls_;
  std::vector<SimSetRequest> sets_;
  std::vector<SimFirmwareUpload> uploads_;
  std::vector<std::vector<uint8_t>> dictionaries_;
};
