// Replies bounded as a whole, so that a station that streams without end, or
// one byte at a time, cannot hold the reader: the element replies of the get
// (command 20) and set (command 21) requests, and (through WCPReplyDeadline)
// the counted replies of the logins and remote calls.
//
// Bounds: the elements (headers and values) come to at most kWCPMaxBodySize
// bytes in all; a get reply holds at most one value element and one error
// element per code asked for; the whole reply, header to terminator, comes
// within kWCPReplyTimeLimitMs whatever the time-out of each read. A set reply
// may hold more status elements than elements were sent: each is a whole
// element, read and counted like the others.
//
// Thread rules: those of the session; WCPSession_Cancel from another thread
// ends a read at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "station/wcp/wcp_session.h"

inline constexpr int32_t kWCPReplyTimeLimitMs = 120000;

// A reply header (header may be null) as WCPSession_ReceiveHeader reads it,
// within kWCPReplyTimeLimitMs however slowly it comes: the go-ahead of a set
// request.
int32_t WCPSession_ReceiveBoundedHeader(WCPSession *session, int32_t timeoutMs, WCPMessageHeader *header);

// Inside a function that reads a reply (or several): every receive on the
// session from construction to destruction comes within limitMs, and within
// any deadline already set, which the destructor puts back.
class WCPReplyDeadline {
 public:
  explicit WCPReplyDeadline(WCPSession *session, int32_t limitMs = kWCPReplyTimeLimitMs);
  ~WCPReplyDeadline();
  WCPReplyDeadline(const WCPReplyDeadline &) = delete;
  WCPReplyDeadline &operator=(const WCPReplyDeadline &) = delete;

 private:
  WCPSession *session_;
  uint64_t previous_;
};

// Gets each value, de-scrambled; the bytes are the reader's and wiped after
// the call. A non-zero result ends the read with it.
using WCPGetValueFunc = int32_t (*)(void *context, uint32_t code, const uint8_t *bytes, size_t size);

// Reads the reply of a get request for count codes. A non-zero header status
// is the result. Once the terminator came (*terminated, may be null, is set),
// the result is the first non-zero status of an error element; else, when
// no value element came, the terminator's status; else 0. kSizeErr for an
// element of the wrong size or a reply past its bounds, kTimeoutErr when the reply
// is not in within the limit, connection errors; after these, and after a
// failure of onValue, the session is disconnected, so that a non-zero result
// with the session still connected is the station's status.
int32_t WCPSession_ReceiveGetReply(WCPSession *session, int32_t timeoutMs, uint32_t count, WCPGetValueFunc onValue,
                                   void *context, bool *terminated);

// Reads the status elements that answer a set request, up to the one with
// code 0. *firstStatus gets the first non-zero status (0 when
// none), *refusedCount (may be null) the number of elements with a non-zero
// status (the closing one not counted). 0 once
// the closing element came; kSizeErr for a status element of the wrong size or
// past the bounds, kTimeoutErr when the statuses are not in within the limit,
// connection errors (the session then disconnected).
int32_t WCPSession_ReceiveSetStatuses(WCPSession *session, int32_t timeoutMs, int32_t *firstStatus,
                                      uint32_t *refusedCount);
