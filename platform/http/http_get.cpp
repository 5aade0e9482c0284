/*
 * Runs one blocking GET by driving a curl easy handle through a multi handle in a loop on the
 * calling thread. Each round lets curl move data, which calls back into the functions that collect
 * the body, count the header and report progress; then the deadlines are renewed if body bytes
 * came, checked, and waited on. The callbacks share a Transfer with the loop and record there why
 * they stopped curl, and that reason is turned into the error returned. Each GET has its own
 * handles and Transfer, so GETs on different threads share only curl's one-time initialisation.
 */
#include "platform/http/http_get.h"

#include <curl/curl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "platform/net/net_errors.h"
#include "platform/sync/sync_clock.h"

namespace {

// The longest single wait of the transfer loop in real time: curl's own
// timers and the progress callback are served at least this often.
constexpr int kLoopSliceMs = 200;

// The state the curl callbacks share with the loop. The flags keep the cause of a stop, which
// curl's own result code does not tell apart.
struct Transfer {
  const HttpRequest *request;
  std::vector<uint8_t> *body;
  bool stopped = false;   // the progress callback said stop
  bool tooLarge = false;  // the body passed maxBodyBytes
  uint64_t headerBytes = 0;
  bool headerTooLarge = false;  // the header passed maxHeaderBytes
};

// Sums the header lines as curl delivers them, the status line included. Returning fewer bytes
// than were given makes curl fail the transfer.
size_t CountHeader(char *, size_t size, size_t count, void *context) {
  auto *transfer = static_cast<Transfer *>(context);
  size_t length = size * count;
  transfer->headerBytes += length;
  uint64_t limit = transfer->request->maxHeaderBytes;
  if (limit != 0 && transfer->headerBytes > limit) {
    transfer->headerTooLarge = true;
    return 0;
  }
  return length;
}

size_t WriteBody(char *bytes, size_t size, size_t count, void *context) {
  auto *transfer = static_cast<Transfer *>(context);
  size_t length = size * count;
  uint64_t limit = transfer->request->maxBodyBytes;
  // Tested before the insert, so the body never grows past the limit: with a limit of 10 and 8
  // bytes held, 2 more fit but 3 end the GET. This also catches bodies that announce no length.
  if (limit != 0 && transfer->body->size() + uint64_t{length} > limit) {
    transfer->tooLarge = true;
    return 0;
  }
  transfer->body->insert(transfer->body->end(), bytes, bytes + length);
  return length;
}

int ReportProgress(void *context, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t) {
  auto *transfer = static_cast<Transfer *>(context);
  const HttpRequest &request = *transfer->request;
  // An announced length over the limit ends the GET early; expected is 0 while the length is
  // unknown, which never trips this test.
  if (request.maxBodyBytes != 0 && static_cast<uint64_t>(expected) > request.maxBodyBytes) {
    transfer->tooLarge = true;
    return 1;
  }
  if (request.progress != nullptr &&
      !request.progress(request.progressContext, static_cast<uint64_t>(received), static_cast<uint64_t>(expected))) {
    transfer->stopped = true;
    return 1;
  }
  return 0;
}

// connected: a peer was reached, so a refused protocol is the reply's.
int32_t ErrorFromCurl(CURLcode code, const Transfer &transfer, bool connected) {
  // The flags come before the code, because a stop by our own callback reaches curl as a write or
  // abort error that would map to a less exact number. The header's flag wins if several are set.
  if (transfer.headerTooLarge) return kHttpHeaderTooLargeErr;
  if (transfer.tooLarge) return WSAEMSGSIZE;
  if (transfer.stopped) return WSAECONNABORTED;
  switch (code) {
    case CURLE_OK:
      return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return WSAHOST_NOT_FOUND;
    case CURLE_OPERATION_TIMEDOUT:
      return WSAETIMEDOUT;
    case CURLE_COULDNT_CONNECT:
      return WSAECONNREFUSED;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_ABORTED_BY_CALLBACK:
      return WSAECONNABORTED;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return WSAECONNRESET;
    case CURLE_FILESIZE_EXCEEDED:
      return WSAEMSGSIZE;
    case CURLE_OUT_OF_MEMORY:
      return WSA_NOT_ENOUGH_MEMORY;
    case CURLE_WEIRD_SERVER_REPLY:
      return kHttpNotHttpErr;
    case CURLE_UNSUPPORTED_PROTOCOL:  // also a reply without a status line
      return connected ? kHttpNotHttpErr : WSASYSCALLFAILURE;
    default:
      return WSASYSCALLFAILURE;
  }
}

void WakeLoop(void *context) {
  uint64_t one = 1;
  (void)!write(*static_cast<int *>(context), &one, sizeof one);
}

// Owns the two curl handles and the wake descriptor of one GET.
struct CurlGet {
  // Any of the three may fail to be created; the caller checks them, and the destructor copes with
  // a partial set.
  CURL *easy = curl_easy_init();
  CURLM *multi = curl_multi_init();
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ~CurlGet() {
    // The easy handle must leave the multi handle before either is cleaned up.
    if (multi != nullptr && easy != nullptr) curl_multi_remove_handle(multi, easy);
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (multi != nullptr) curl_multi_cleanup(multi);
    if (wake >= 0) close(wake);
  }
};

void Configure(CURL *easy, Transfer *transfer) {
  // Redirects are not followed and HTTP error statuses are not failures, as curl does neither
  // unless told to: a 302 or 404 comes back as a success with that status.
  curl_easy_setopt(easy, CURLOPT_URL, transfer->request->url);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps curl from using signals, which would disturb the other threads of the program.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, CountHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer);
  // The progress function is called only when NOPROGRESS is switched off.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, ReportProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer);
  if (transfer->request->maxBodyBytes != 0) {
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer->request->maxBodyBytes));
  }
}

constexpr uint64_t kNsPerMs = 1000000;
// The most that received bytes add to the whole-request limit (about 49
// days), so that the deadline in nanoseconds stays within 64 bits.
constexpr uint64_t kMaxWholeTimeoutMs = UINT32_MAX;

// The end of the whole GET: its start, plus the whole time-out, plus the time
// the body bytes received so far may take at the slowest rate allowed.
uint64_t WholeDeadline(const HttpRequest &request, uint64_t start, uint64_t received) {
  uint64_t ms = request.wholeTimeoutMs != 0 ? request.wholeTimeoutMs : kHttpDefaultWholeTimeoutMs;
  if (request.slowestBytesPerSecond != 0) {
    // With a limit of 60000 ms and a slowest rate of 1000 bytes per second, 5000 bytes received
    // add 5000 ms and the GET may last 65000 ms from its start.
    ms += std::min(received * 1000 / request.slowestBytesPerSecond, kMaxWholeTimeoutMs);
  }
  return start + ms * kNsPerMs;
}

// Waits for socket activity, curl's next timer or the deadline on the
// process clock, whichever comes first.
void WaitForActivity(CurlGet &get, uint64_t deadline) {
  SyncClockAlarm alarm{};
  bool armed = SyncClock_SetAlarm(&alarm, deadline, WakeLoop, &get.wake);
  // Once the alarm is set, it ends the wait through the wake descriptor. Without it the wait
  // itself must not pass the deadline: 50 ms left gives a wait of 50, 900 ms left gives 200.
  int sliceMs = armed ? kLoopSliceMs : static_cast<int>(std::min<DWORD>(SyncClock_RemainingMs(deadline), kLoopSliceMs));
  curl_waitfd extra{get.wake, CURL_WAIT_POLLIN, 0};
  curl_multi_wait(get.multi, &extra, 1, sliceMs, nullptr);
  // The alarm lives on this stack frame and must be cancelled before the function returns.
  if (armed) SyncClock_CancelAlarm(&alarm);
  // Empties the eventfd counter, as a leftover wake would end the next wait at once; the
  // descriptor is non-blocking, so reading without a wake does not hang.
  uint64_t drained = 0;
  (void)!read(get.wake, &drained, sizeof drained);
}

// What curl learnt of the response's header.
HttpResponseHead ReadHead(CURL *easy) {
  HttpResponseHead head{};
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
  curl_off_t length = -1;
  curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  // curl reports -1 for an unknown length, so an announced length of 0 still counts as present.
  head.hasContentLength = length >= 0;
  head.contentLength = head.hasContentLength ? static_cast<uint64_t>(length) : 0;
  return head;
}

bool Connected(CURL *easy) {
  char *address = nullptr;
  return curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &address) == CURLE_OK && address != nullptr &&
         address[0] != '\0';
}

}  // namespace

int32_t HttpGet(const HttpRequest &request, std::vector<uint8_t> *body, long *status) {
  HttpResponseHead head{};
  int32_t err = HttpGetWithHead(request, body, &head);
  // On failure *status keeps the caller's value.
  if (err == 0 && status != nullptr) *status = head.status;
  return err;
}

int32_t HttpGetWithHead(const HttpRequest &request, std::vector<uint8_t> *body, HttpResponseHead *head) {
  if (request.url == nullptr || request.url[0] == '\0' || body == nullptr) return WSAEINVAL;
  body->clear();
  static std::once_flag initOnce;
  // Threads starting their first GETs together must not initialise curl at the same time; the
  // later ones wait here.
  std::call_once(initOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  CurlGet get;
  if (get.easy == nullptr || get.multi == nullptr || get.wake < 0) return WSA_NOT_ENOUGH_MEMORY;
  Transfer transfer{&request, body};
  Configure(get.easy, &transfer);
  if (curl_multi_add_handle(get.multi, get.easy) != CURLM_OK) return WSASYSCALLFAILURE;

  DWORD timeoutMs = request.timeoutMs != 0 ? request.timeoutMs : kHttpDefaultTimeoutMs;
  const uint64_t start = SyncClock_Now();
  // Runs from before the name lookup, so resolving and connecting also count as stalling. Only
  // body bytes renew it; header bytes do not.
  uint64_t stallDeadline = SyncClock_Deadline(timeoutMs);
  uint64_t wholeDeadline = WholeDeadline(request, start, 0);
  size_t seen = 0;
  int running = 1;
  while (true) {
    if (curl_multi_perform(get.multi, &running) != CURLM_OK) {
      body->clear();
      return WSASYSCALLFAILURE;
    }
    // Left before the deadlines are looked at, so a transfer that finishes in this round succeeds
    // even if its time has just run out.
    if (running == 0) break;
    if (body->size() != seen) {
      seen = body->size();
      stallDeadline = SyncClock_Deadline(timeoutMs);
      wholeDeadline = WholeDeadline(request, start, seen);
    }
    uint64_t deadline = std::min(stallDeadline, wholeDeadline);
    if (SyncClock_Now() >= deadline) {
      body->clear();
      return WSAETIMEDOUT;
    }
    WaitForActivity(get, deadline);
  }

  CURLcode code = CURLE_OK;
  int queued = 0;
  while (CURLMsg *message = curl_multi_info_read(get.multi, &queued)) {
    if (message->msg == CURLMSG_DONE) code = message->data.result;
  }
  int32_t err = ErrorFromCurl(code, transfer, Connected(get.easy));
  if (err != 0) {
    body->clear();
    return err;
  }
  if (head != nullptr) *head = ReadHead(get.easy);
  return 0;
}
