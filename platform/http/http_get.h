// One HTTP or HTTPS GET through libcurl, bounded in time and size, with a
// progress callback that can stop it. Failures come back as Windows Sockets
// numbers (platform/net/net_errors.h), as the callers above expect them.
//
// Threads: HttpGet blocks the calling thread; any number of threads may run
// their own GETs at once. The progress callback runs on the calling thread.
// Two limits end a GET, both on the process clock (platform/sync/sync_clock.h),
// so a test on the virtual clock ends them by advancing time: the stall
// time-out, restarted by every body byte, and the whole-request limit, which a
// peer sending a byte now and then cannot push back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/net/net_errors.h"

// The socket time-out of a GET when the request names none.
inline constexpr uint32_t kHttpDefaultTimeoutMs = 10000;
// The whole-request limit of a GET when the request names none.
inline constexpr uint32_t kHttpDefaultWholeTimeoutMs = 60000;

// received: body bytes so far; expected: the response's Content-Length, 0
// when it has none. Returns false to stop the transfer (HttpGet then gives
// WSAECONNABORTED).
using HttpProgressProc = bool (*)(void *context, uint64_t received, uint64_t expected);

struct HttpRequest {
  const char *url;             // http:// or https://
  uint32_t timeoutMs;          // no progress for this long ends the GET; 0: kHttpDefaultTimeoutMs
  uint32_t wholeTimeoutMs;     // the GET ends this long after it began; 0: kHttpDefaultWholeTimeoutMs
  uint32_t slowestBytesPerSecond;  // not 0: each body byte received adds 1/this s to wholeTimeoutMs
  uint64_t maxBodyBytes;       // a longer body fails with WSAEMSGSIZE; 0: no limit
  HttpProgressProc progress;   // may be null
  void *progressContext;
  uint64_t maxHeaderBytes = 0;  // a longer response header fails with kHttpHeaderTooLargeErr; 0: no limit
};

// The response header too large for HttpRequest::maxHeaderBytes, and a reply
// that is no HTTP response (no status line).
inline constexpr int32_t kHttpHeaderTooLargeErr = WSAENOBUFS;
inline constexpr int32_t kHttpNotHttpErr = WSAEPROTONOSUPPORT;

// What the response's header said.
struct HttpResponseHead {
  long status;
  bool hasContentLength;   // false: no Content-Length (a chunked body, say)
  uint64_t contentLength;  // as announced
};

// The body in *body (emptied first); *status the HTTP status when not null.
// On failure the body is empty.
// 0; WSAEINVAL for a null or empty URL or a null body; WSAHOST_NOT_FOUND when
// the host name cannot be resolved; WSAETIMEDOUT when nothing moved for the
// time-out or the whole-request limit passed; WSAECONNABORTED when the
// progress callback stopped it, or the connection broke before the announced
// body was in; WSAECONNREFUSED; WSAEMSGSIZE for a body over the limit;
// kHttpHeaderTooLargeErr; kHttpNotHttpErr; WSA_NOT_ENOUGH_MEMORY;
// WSASYSCALLFAILURE for any other failure (bad URL, TLS failure).
int32_t HttpGet(const HttpRequest &request, std::vector<uint8_t> *body, long *status);
// The same, with the response's header in *head when not null.
int32_t HttpGetWithHead(const HttpRequest &request, std::vector<uint8_t> *body, HttpResponseHead *head);
