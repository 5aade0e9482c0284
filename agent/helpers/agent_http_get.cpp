/*
 * Fetches one web address into a malloc'd, NUL-terminated buffer. The request carries the time and
 * size limits and, if a stop flag was passed, a progress callback that polls it. Transport errors
 * are translated first, then the response head is judged, and only then is the body copied out. On
 * failure the caller's body and length stay untouched.
 */
#include "agent/helpers/agent_http_get.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/kv/kv_errors.h"
#include "platform/http/http_get.h"

namespace {

bool HasWebScheme(const char *url) {
  return strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0;
}

bool KeepGoing(void *stop, uint64_t, uint64_t) {
  return !static_cast<const std::atomic<bool> *>(stop)->load();
}

int32_t ErrorFromHttp(int32_t err, bool stopped) {
  switch (err) {
    case WSAHOST_NOT_FOUND:
    case WSAECONNREFUSED:
    case WSAECONNRESET: return kConnectionClosedErr;
    case WSAECONNABORTED:  // a stop, or a body that broke off
      return stopped ? kCanceledErr : kConnectionClosedErr;
    case WSAETIMEDOUT: return kTimeoutErr;
    case WSA_NOT_ENOUGH_MEMORY: return kNoMemoryErr;
    case WSAEMSGSIZE: return kSizeErr;
    case kHttpHeaderTooLargeErr: return kHTTPHeaderTooLongErr;
    case kHttpNotHttpErr: return kMalformedErr;
    default: return kGenericErr;
  }
}

// A status other than 200 is itself the error, so a 404 returns 404; status 0 would read as
// success and becomes kGenericErr.
int32_t CheckHead(const HttpResponseHead &head) {
  if (head.status != 200) return head.status != 0 ? static_cast<int32_t>(head.status) : kGenericErr;
  if (!head.hasContentLength) return kNotFoundErr;
  if (head.contentLength == 0) return kUnderrunErr;
  return kNoErr;
}

}  // namespace

int32_t HTTPGet(const char *url, char **body, size_t *length, const std::atomic<bool> *stop) {
  if (!url || !body || !length) return kParamErr;
  if (!HasWebScheme(url)) return kParamErr;
  HttpRequest request{};
  request.url = url;
  request.timeoutMs = kAgentHttpTimeoutMs;
  request.maxBodyBytes = kAgentHttpMaxBodyBytes;
  request.maxHeaderBytes = kAgentHttpMaxHeaderBytes;
  if (stop) {
    request.progress = KeepGoing;
    // The context pointer is not const, but KeepGoing only loads the flag.
    request.progressContext = const_cast<std::atomic<bool> *>(stop);
  }
  std::vector<uint8_t> received;
  HttpResponseHead head{};
  int32_t err = HttpGetWithHead(request, &received, &head);
  // The flag is read again here because an aborted connection alone does not tell a stop from a
  // broken transfer.
  if (err != 0) return ErrorFromHttp(err, stop && stop->load());
  err = CheckHead(head);
  if (err != kNoErr) return err;
  // One byte more than the body: 5 bytes received allocate 6, and the length reported is 5.
  char *copy = static_cast<char *>(malloc(received.size() + 1));
  if (!copy) return kNoMemoryErr;
  memcpy(copy, received.data(), received.size());
  copy[received.size()] = '\0';
  *body = copy;
  *length = received.size();
  return kNoErr;
}
