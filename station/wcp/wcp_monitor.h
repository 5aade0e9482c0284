// The WCP event stream (command 24) and WCPMonitor, which keeps one stream
// open and hands every event to the main dispatch queue.
//
// Thread rules of WCPMonitor: create it on any thread; the callback runs on
// the main queue only, one event at a time. WCPMonitor_Stop may be called
// from any thread (also from inside the callback); it runs its work on the
// main queue, so no callback runs once it has returned. After a failed read
// the callback is told the error once (event null) and no event follows; the
// monitor stays allocated, without session, until it is stopped. The monitor
// is freed by Stop, or by the last delivery still queued when Stop ran; do
// not use it after Stop has returned, except from a delivery in progress.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/base/four_char_code.h"
#include "core/kv/kv_object.h"
#include "core/base/os_primitives.h"
#include "station/wcp/wcp_session.h"

constexpr uint32_t kWCPMonitorMagic = four_char_codes::C("amon");
constexpr uint32_t kWCPMonitorFreed = four_char_codes::C("AMON");

// Time-out of the monitor's start request.
inline constexpr int32_t kWCPMonitorStartTimeoutMs = 30000;

// error 0 with the event (borrowed: released after the callback returns), or
// the error of a failed read with a null event.
using WCPMonitorCallback = void (*)(int32_t error, KVTypeRef event, void *context);

struct WCPMonitor {
  uint32_t magic;
  std::mutex lock;  // stopped, session, event
  bool stopped;
  WCPSession *session;  // null once a failed read freed it
  char *address;
  char *password;
  WCPMonitorCallback callback;
  uint32_t options;
  void *context;
  KVTypeRef request;  // retained; may be null
  Thread reader;
  KVTypeRef event;     // the event being delivered
  int32_t readError;   // the failed read being reported
  std::atomic<int32_t> queued;  // deliveries queued and not yet finished
};

// Command 24 on a session: the 32-bit value big-endian, then the KVB0 of
// request when there is one. The connection stays open for the events;
// *replyValue (may be null) gets the station's 4-byte reply. kParamErr without
// address or password; kSizeErr for a reply body that is not 4 bytes.
int32_t WCPSession_StartMonitor(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                                const char *password, uint32_t value, KVTypeRef request, uint32_t *replyValue);

// One event of the stream: an 8-byte prefix whose bytes 4 to 7 hold the
// length, then that many bytes of KVB0 (none: an empty dictionary). kSizeErr
// (and the connection dropped) for a length above kWCPMaxBodySize; kObjectErr no
// memory for the bytes; the decoder's error; connection errors as they are.
int32_t WCPSession_ReceiveObject(WCPSession *session, int32_t timeoutMs, KVTypeRef *object);

// Starts a monitor with its own session (created with options), the start
// request (value 0, request may be null) and its reader thread. kParamErr for
// null arguments, kNoMemoryErr, the session's or the station's error.
int32_t WCPMonitor_Create(WCPMonitor **monitor, const char *address, const char *password, uint32_t options,
                          KVTypeRef request, WCPMonitorCallback callback, void *context);
// kParamErr for null, kBadReferenceErr for a wrong magic, kStoppedErr when already stopped.
int32_t WCPMonitor_Stop(WCPMonitor *monitor);
