/*
 * Turns socket readiness into window messages or event signals. One detached thread polls the
 * armed sockets, together with an eventfd that interrupts the poll and an optional broadcast
 * descriptor. The selecting functions change the shared selections under the watcher's lock and
 * then write to the eventfd, so that the thread builds its poll set anew. Each selection gets a
 * fresh serial, which exposes outdated poll results and tags the posted notifications so that they
 * can be taken back. Queue locks are taken while the watcher's lock is held, so code holding a
 * queue lock must not call in here.
 */
#include "platform/msg/msg_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <thread>

#include "platform/msg/msg_internal.h"
#include "platform/msg/msg_queue.h"
#include "platform/net/net_errors.h"
#include "platform/sync/sync_wait.h"

namespace {

// One selection per socket. Under the watcher's lock.
struct Selection {
  uint64_t serial;  // tag of its notifications
  long events;
  HWND hwnd;  // null for an event selection
  UINT message;
  HANDLE event;
  // Cleared once readiness is reported. Poll is level-triggered and would otherwise report the
  // same unread data on every pass.
  bool readArmed;
  bool writeArmed;
  bool connectPending;  // message selections: FD_CONNECT still to report
};

struct Watcher {
  std::mutex lock;
  std::map<SOCKET, Selection> selections;
  int wake = -1;
  bool started = false;
  int broadcastFd = -1;
};

// Never destroyed: the watcher thread runs until the process ends.
Watcher &TheWatcher() {
  static Watcher *watcher = new Watcher;
  return *watcher;
}

void WakeWatcher(Watcher &watcher) {
  uint64_t one = 1;
  // The result can be ignored: the write would block only when the counter is full, and then the
  // descriptor is readable anyway.
  [[maybe_unused]] ssize_t written = write(watcher.wake, &one, sizeof one);
}

int SocketInt(SOCKET socket, int level, int option) {
  int value = 0;
  socklen_t length = sizeof value;
  if (getsockopt(socket, level, option, &value, &length) != 0) return -1;
  return value;
}

DWORD TakeSocketError(SOCKET socket) {
  // Reading SO_ERROR also clears it, so a pending error can be fetched only once.
  int error = SocketInt(socket, SOL_SOCKET, SO_ERROR);
  if (error == 0) return 0;
  return static_cast<DWORD>(NetErrorFromErrno(error < 0 ? errno : error));
}

bool ConnectInProgress(SOCKET socket) {
  tcp_info info{};
  socklen_t length = sizeof info;
  return getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_state == TCP_SYN_SENT;
}

// The events of a read-side readiness of a message selection; 0 when there
// is nothing to report yet (keep watching).
long ReadEvents(SOCKET socket, short revents, DWORD *error, bool *keepArmed) {
  *keepArmed = false;
  // Checked first because a listening socket has no data to peek at.
  if (SocketInt(socket, SOL_SOCKET, SO_ACCEPTCONN) == 1) return FD_ACCEPT;
  // An empty datagram would make the peek below return 0, which on a stream means the end.
  if (SocketInt(socket, SOL_SOCKET, SO_TYPE) != SOCK_STREAM) return FD_READ;
  if (revents & POLLERR) {
    *error = TakeSocketError(socket);
    return FD_CLOSE;
  }
  char byte;
  // Peeking tells data from the end of the stream and leaves the byte for the real reader.
  ssize_t peeked = recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (peeked > 0) return FD_READ;
  if (peeked == 0) return FD_CLOSE;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
    *keepArmed = true;  // another reader took the data first
    return 0;
  }
  *error = static_cast<DWORD>(NetErrorFromErrno(errno));
  return FD_CLOSE;
}

// Under the watcher's lock. False when the selection has ended (its window is
// gone).
bool Deliver(SOCKET socket, Selection &selection, short revents) {
  constexpr short kReadSide = POLLIN | POLLRDHUP | POLLHUP | POLLERR;
  constexpr short kWriteSide = POLLOUT | POLLHUP | POLLERR;
  long events = 0;
  DWORD error = 0;
  bool connectFailed = false;
  if (selection.writeArmed && (revents & kWriteSide)) {
    if (!selection.hwnd) {
      events |= selection.events & (FD_WRITE | FD_CONNECT);
    } else if (selection.connectPending) {
      // A finished connect shows up as writability whether it succeeded or not; the socket error
      // tells which.
      error = TakeSocketError(socket);
      connectFailed = error != 0;
      events |= FD_CONNECT;
      if (!connectFailed && (revents & POLLOUT)) events |= FD_WRITE;
      selection.connectPending = false;
    } else if (revents & POLLOUT) {
      events |= FD_WRITE;
    }
    selection.writeArmed = false;
  }
  if (selection.readArmed && (revents & kReadSide)) {
    bool keepArmed = false;
    if (!selection.hwnd) {
      events |= selection.events & (FD_READ | FD_ACCEPT | FD_CLOSE);
    } else if (!connectFailed) {
      events |= ReadEvents(socket, revents, &error, &keepArmed);
    }
    selection.readArmed = keepArmed;
  }
  // Drops what was not asked for, such as the FD_WRITE found while watching only for a connect.
  events &= selection.events;
  if (events == 0) return true;
  if (!selection.hwnd) {
    SetEvent(selection.event);
    return true;
  }
  std::shared_ptr<MsgWindow> window = MsgWindow_Find(selection.hwnd);
  // Events go in the low word and the error in the high word: FD_CONNECT (0x10) with error 10061
  // (0x274D) gives 0x274D0010.
  LPARAM lParam = static_cast<LPARAM>(events | static_cast<long>(error << 16));
  return window && MsgQueue_PostToWindow(window, selection.message, static_cast<WPARAM>(socket), lParam,
                                         selection.serial);
}

void Watch() {
  Watcher &watcher = TheWatcher();
  std::vector<pollfd> fds;
  std::vector<uint64_t> serials;
  for (;;) {
    fds.clear();
    serials.clear();
    int broadcastFd;
    {
      std::lock_guard guard(watcher.lock);
      fds.push_back({watcher.wake, POLLIN, 0});
      broadcastFd = watcher.broadcastFd;
      if (broadcastFd >= 0) fds.push_back({broadcastFd, POLLIN, 0});
      for (const auto &[socket, selection] : watcher.selections) {
        short events = 0;
        if (selection.readArmed) events |= POLLIN | POLLRDHUP;
        if (selection.writeArmed) events |= POLLOUT;
        // Left out altogether, because poll reports hangups and errors even for an empty event
        // mask and would return at once on every pass.
        if (events == 0) continue;
        fds.push_back({socket, events, 0});
        serials.push_back(selection.serial);
      }
    }
    // Waits without the lock, so selections can change meanwhile. An interrupted poll just starts
    // over.
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    uint64_t drained;
    // The eventfd does not block, so this returns at once even when another descriptor ended the
    // poll.
    [[maybe_unused]] ssize_t got = read(watcher.wake, &drained, sizeof drained);
    size_t first = 1;
    if (broadcastFd >= 0) {
      if (fds[1].revents) MsgBroadcast_Receive(broadcastFd);
      first = 2;
    }
    std::lock_guard guard(watcher.lock);
    for (size_t i = first; i < fds.size(); i++) {
      if (fds[i].revents == 0) continue;
      auto found = watcher.selections.find(fds[i].fd);
      // The selection may have been replaced during the poll, or the descriptor number reused; a
      // different serial shows that the result belongs to the old one. The index skips the fixed
      // entries: with a broadcast descriptor, fds[2] pairs with serials[0].
      if (found == watcher.selections.end() || found->second.serial != serials[i - first]) continue;
      if ((fds[i].revents & POLLNVAL) || !Deliver(fds[i].fd, found->second, fds[i].revents)) {
        watcher.selections.erase(found);  // closed without ForgetSocket, or its window is gone
      }
    }
  }
}

// Lock held.
bool StartLocked(Watcher &watcher) {
  if (watcher.started) return true;
  watcher.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (watcher.wake < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  try {
    // The new thread first waits for the lock the caller holds, so it sees the state complete.
    std::thread(Watch).detach();
  } catch (const std::system_error &) {
    close(watcher.wake);
    watcher.wake = -1;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  watcher.started = true;
  return true;
}

// Lock held.
void EndLocked(Watcher &watcher, std::map<SOCKET, Selection>::iterator found) {
  if (found->second.hwnd) {
    std::shared_ptr<MsgWindow> window = MsgWindow_Find(found->second.hwnd);
    if (window) MsgQueue_TakeBackTagged(window, found->second.serial);
  }
  watcher.selections.erase(found);
}

int Select(SOCKET socket, Selection selection) {
  int type = SocketInt(socket, SOL_SOCKET, SO_TYPE);
  if (type < 0) {
    SetLastError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  if (selection.events == 0) {
    ForgetSocket(socket);
    return 0;
  }
  selection.readArmed = (selection.events & (FD_READ | FD_ACCEPT | FD_CLOSE)) != 0;
  if (selection.hwnd) {
    // FD_CONNECT is reported only for a connect already under way at this moment.
    selection.connectPending =
        (selection.events & FD_CONNECT) && type == SOCK_STREAM && ConnectInProgress(socket);
    // A pending connect needs write readiness even when FD_WRITE was not requested.
    selection.writeArmed = (selection.events & FD_WRITE) || selection.connectPending;
  } else {
    selection.writeArmed = (selection.events & (FD_WRITE | FD_CONNECT)) != 0;
  }
  Watcher &watcher = TheWatcher();
  {
    std::lock_guard guard(watcher.lock);
    if (!StartLocked(watcher)) return SOCKET_ERROR;
    auto found = watcher.selections.find(socket);
    // A socket has one selection at a time, so a new one replaces the old together with its
    // undelivered messages.
    if (found != watcher.selections.end()) EndLocked(watcher, found);
    selection.serial = NewMessageTag();
    try {
      watcher.selections[socket] = selection;
    } catch (const std::bad_alloc &) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return SOCKET_ERROR;
    }
  }
  WakeWatcher(watcher);
  return 0;
}

}  // namespace

int WSAAsyncSelect(SOCKET socket, HWND hwnd, UINT message, long events) {
  // An event mask of 0 ends the selection and so needs no valid window.
  if (events != 0 && !MsgWindow_Find(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return SOCKET_ERROR;
  }
  return Select(socket, Selection{0, events, hwnd, message, nullptr, false, false, false});
}

int WSAEventSelect(SOCKET socket, HANDLE event, long events) {
  if (events != 0 && !event) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SOCKET_ERROR;
  }
  return Select(socket, Selection{0, events, nullptr, 0, event, false, false, false});
}

void ForgetSocket(SOCKET socket) {
  Watcher &watcher = TheWatcher();
  std::lock_guard guard(watcher.lock);
  auto found = watcher.selections.find(socket);
  if (found == watcher.selections.end()) return;
  EndLocked(watcher, found);
  // The running poll still includes this socket; waking the thread makes it drop the descriptor.
  WakeWatcher(watcher);
}

void MsgSocket_ForgetWindow(HWND hwnd) {
  Watcher &watcher = TheWatcher();
  std::lock_guard guard(watcher.lock);
  for (auto it = watcher.selections.begin(); it != watcher.selections.end();) {
    if (it->second.hwnd == hwnd) {
      // The iterator moves on before EndLocked erases the entry it pointed to.
      EndLocked(watcher, it++);
    } else {
      ++it;
    }
  }
}

bool MsgSocket_WatchBroadcast(int fd) {
  Watcher &watcher = TheWatcher();
  {
    std::lock_guard guard(watcher.lock);
    if (!StartLocked(watcher)) return false;
    watcher.broadcastFd = fd;
  }
  WakeWatcher(watcher);
  return true;
}
