/*
 * Runs getaddrinfo on a helper thread while the caller waits for an eventfd, the cancel event or
 * the deadline. The two share one ResolveRequest: the helper stores its result under the lock,
 * signals doneEvent and lets go; the caller takes the addresses out, or gives up, and lets go too.
 * Whoever releases last frees the request with any addresses nobody took.
 */
#include "platform/net/net_resolve.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <new>
#include <string>

#include "platform/net/net_errors.h"
#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_thread.h"
#include "platform/sync/sync_wait.h"

namespace {

// Shared by the caller and the helper thread; the last of the two to let go
// frees it.
struct ResolveRequest {
  // One reference for the caller and one for the helper, counted before the thread exists.
  std::atomic<int> references{2};
  std::string name;
  std::string service;
  bool hasService = false;
  int family = AF_UNSPEC;
  int doneEvent = -1;  // eventfd the helper signals when it has finished

  std::mutex lock;
  // Under the lock.
  bool finished = false;
  int32_t error = 0;
  struct addrinfo *addresses = nullptr;
};

void Release(ResolveRequest *request) {
  // fetch_sub gives the count before the subtraction, so 1 marks the last holder. The
  // acquire-release order makes the other thread's writes visible before the request is destroyed.
  if (request->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (request->addresses) freeaddrinfo(request->addresses);
  close(request->doneEvent);
  delete request;
}

DWORD RunResolve(void *parameter) {
  auto *request = static_cast<ResolveRequest *>(parameter);
  struct addrinfo hints = {};
  hints.ai_family = request->family;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo *addresses = nullptr;
  int result = getaddrinfo(request->name.c_str(), request->hasService ? request->service.c_str() : nullptr,
                           &hints, &addresses);
  int32_t error = 0;
  if (result != 0) {
    // errno is read at once because an EAI_SYSTEM result has its cause there.
    error = NetErrorFromAddrInfo(result, errno);
    addresses = nullptr;
  } else if (!addresses) {
    error = WSAHOST_NOT_FOUND;
  }
  {
    // The result is stored before the event is signalled, so a caller woken by the event finds
    // finished set.
    std::lock_guard guard(request->lock);
    request->finished = true;
    request->error = error;
    request->addresses = addresses;
  }
  uint64_t one = 1;
  // Must precede Release, which may close this descriptor.
  [[maybe_unused]] ssize_t written = write(request->doneEvent, &one, sizeof one);
  Release(request);
  return 0;
}

}  // namespace

int32_t NetResolve(const char *name, const char *service, int family, uint64_t deadline, int cancelEvent,
                   struct addrinfo **addresses) {
  if (!name || !addresses) return WSAEINVAL;
  auto *request = new (std::nothrow) ResolveRequest;
  if (!request) return WSAENOBUFS;
  // The strings are copied because the helper may still be reading them after the caller has
  // returned.
  try {
    request->name = name;
    if (service) request->service = service;
  } catch (const std::bad_alloc &) {
    delete request;
    return WSAENOBUFS;
  }
  request->hasService = service != nullptr;
  request->family = family;
  request->doneEvent = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // No helper exists yet, so the request is deleted directly; Release would only lower the count
  // from 2 to 1.
  if (request->doneEvent < 0) {
    int32_t error = NetErrorFromErrno(errno);
    delete request;
    return error;
  }
  HANDLE thread = CreateThread(RunResolve, request, nullptr);
  if (!thread) {
    close(request->doneEvent);
    delete request;
    return WSAENOBUFS;
  }
  // The helper is not joined; the reference count decides how long the request lives.
  CloseHandle(thread);

  struct pollfd fds[2] = {{request->doneEvent, POLLIN, 0}, {cancelEvent, POLLIN, 0}};
  // Without a cancel event poll sees only the first entry.
  nfds_t count = cancelEvent >= 0 ? 2 : 1;
  int32_t waitError = 0;
  for (;;) {
    int ready = SyncClock_Poll(fds, count, deadline);
    // A signal restarts the wait with the same deadline, so interruptions do not extend it.
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      waitError = NetErrorFromErrno(errno);
    } else if (count == 2 && fds[1].revents) {
      waitError = WSA_OPERATION_ABORTED;
    } else if (ready == 0) {
      waitError = WSAETIMEDOUT;
    }
    break;
  }

  int32_t error;
  {
    std::lock_guard guard(request->lock);
    // A cancel or timeout stands even if the helper has finished in the meantime; its addresses
    // then stay in the request.
    if (waitError == 0 && request->finished) {
      error = request->error;
      *addresses = request->addresses;
      // Clearing the pointer passes ownership to the caller; otherwise Release would free the list
      // just handed out.
      request->addresses = nullptr;
    } else {
      // Whatever the helper still delivers is freed with the request.
      error = waitError ? waitError : WSASYSCALLFAILURE;
    }
  }
  Release(request);
  return error;
}

void NetFreeAddresses(struct addrinfo *addresses) {
  if (addresses) freeaddrinfo(addresses);
}
