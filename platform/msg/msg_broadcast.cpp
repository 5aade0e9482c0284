/*
 * Numbers message names per process and carries broadcasts between processes by name. The first
 * successful registration also binds a datagram socket in the runtime folder and gives it to the
 * watcher thread. A broadcast is posted to the local top-level windows, then sent to the other
 * sockets in that folder; the receiving side checks it, looks the name up in its own table and
 * posts its own number. The name table and the socket's identity have separate locks.
 */
#include "platform/msg/msg_broadcast.h"

#include <dirent.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/msg/msg_atom.h"
#include "platform/msg/msg_internal.h"

namespace {

constexpr size_t kMaxName = 255;
constexpr LPARAM kFirstStringAtom = 0xC000;
constexpr char kSocketPrefix[] = "bc-";

// Datagram: "wdbc", version 1, a zero byte, name length and atom text length
// in UTF-16 units (16 bits each), two zero bytes, wParam and lParam (64 bits
// each), then the name and the atom text; every number little-endian.
constexpr uint8_t kMagic[4] = {'w', 'd', 'b', 'c'};
constexpr uint8_t kVersion = 1;
constexpr size_t kHeaderSize = 28;
// 28 + 2 * (255 + 255) = 1048 bytes.
constexpr size_t kMaxDatagram = kHeaderSize + 2 * (kMaxName + kMaxName);

struct Registered {
  std::mutex lock;
  // Names are only appended, never removed, so a number handed out keeps its meaning until the
  // process ends.
  std::vector<std::u16string> names;  // folded; index = message - kFirstRegisteredMessage
  // Set before the attempt, so a failed one is not repeated.
  bool receiverTried = false;
};

Registered &Names() {
  static Registered *registered = new Registered;
  return *registered;
}

// The socket file of this process, removed when the process ends.
struct OwnSocket {
  std::mutex lock;
  std::string path;
  std::string name;
  // A forked child inherits the path but has another pid, so its exit leaves the parent's file in
  // place.
  pid_t owner = 0;
  ~OwnSocket() {
    if (!path.empty() && owner == getpid()) unlink(path.c_str());
  }
};

// Destroyed at exit, which removes the file.
OwnSocket &Own() {
  static OwnSocket own;
  return own;
}

void Put16(uint8_t *at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// Shifts rather than a memory copy, so the byte order does not depend on the machine.
void Put64(uint8_t *at, uint64_t value) {
  for (int i = 0; i < 8; i++) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t Get16(const uint8_t *at) {
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}

uint64_t Get64(const uint8_t *at) {
  uint64_t value = 0;
  for (int i = 0; i < 8; i++) value |= uint64_t{at[i]} << (8 * i);
  return value;
}

void PutUnits(uint8_t *at, const std::u16string &text) {
  for (size_t i = 0; i < text.size(); i++) Put16(at + 2 * i, text[i]);
}

std::u16string GetUnits(const uint8_t *at, size_t count) {
  std::u16string text(count, u'\0');
  for (size_t i = 0; i < count; i++) text[i] = Get16(at + 2 * i);
  return text;
}

bool SocketAddress(const std::string &path, sockaddr_un *address) {
  // The path must fit with its NUL; a longer one is refused, not cut, since a cut path would name
  // another file.
  if (path.size() >= sizeof address->sun_path) return false;
  memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Binds this process's socket in the runtime folder and hands it to the
// watcher thread. Failures leave broadcasts local.
void OpenReceiver() {
  std::string folder;
  if (!MsgRuntimeDir(&folder)) return;
  uint32_t random = 0;
  // The random part keeps names apart when a pid comes round again while an old socket file
  // remains: bind fails on a path that exists.
  if (getrandom(&random, sizeof random, 0) != sizeof random) return;
  char name[64];
  snprintf(name, sizeof name, "%s%d-%08x", kSocketPrefix, static_cast<int>(getpid()), random);
  std::string path = folder + "/" + name;
  sockaddr_un address;
  if (!SocketAddress(path, &address)) return;
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  int on = 1;
  // SO_PASSCRED comes before bind, so that no datagram can arrive without the sender's
  // credentials, which MsgBroadcast_Receive requires.
  if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
      bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    close(fd);
    return;
  }
  {
    // Recorded before the watcher starts; SendToOthers uses the name to skip this socket. The
    // block ends the lock before the watcher is called.
    std::lock_guard guard(Own().lock);
    Own().path = path;
    Own().name = name;
    Own().owner = getpid();
  }
  // On success the descriptor stays open for the watcher. On failure the file goes at once, and
  // the cleared path leaves nothing for the destructor to remove.
  if (!MsgSocket_WatchBroadcast(fd)) {
    unlink(path.c_str());
    close(fd);
    std::lock_guard guard(Own().lock);
    Own().path.clear();
    Own().name.clear();
  }
}

// With atomText, every window gets its own reference, because each deletes the atom when done:
// three windows raise the count by three, all with the same number. Without it lParam is posted
// unchanged.
void PostToTopLevel(UINT message, WPARAM wParam, LPARAM lParam, const std::u16string *atomText) {
  for (const std::shared_ptr<MsgWindow> &window : MsgWindow_TopLevel()) {
    LPARAM value = lParam;
    if (atomText) {
      ATOM atom = MsgAtom_Add(*atomText);
      if (atom == 0) continue;
      value = atom;
    }
    // A window that did not get the message will not delete the atom, so its reference is given
    // back here.
    if (!MsgQueue_PostToWindow(window, message, wParam, value, 0) && atomText) {
      GlobalDeleteAtom(static_cast<ATOM>(value));
    }
  }
}

// Sends the datagram to every other socket in the folder; a socket file that
// nobody listens on any more is removed.
void SendToOthers(const uint8_t *datagram, size_t size) {
  std::string folder;
  if (!MsgRuntimeDir(&folder)) return;
  // Copied out so that the lock is not held while reading the folder and sending. Empty when there
  // is no receiver, and then no entry is skipped.
  std::string own;
  {
    std::lock_guard guard(Own().lock);
    own = Own().name;
  }
  DIR *dir = opendir(folder.c_str());
  if (!dir) return;
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    while (dirent *entry = readdir(dir)) {
      // This process is skipped because its windows were already served by PostToTopLevel.
      if (strncmp(entry->d_name, kSocketPrefix, strlen(kSocketPrefix)) != 0 || own == entry->d_name) continue;
      std::string path = folder + "/" + entry->d_name;
      sockaddr_un address;
      if (!SocketAddress(path, &address)) continue;
      // MSG_DONTWAIT: a receiver whose queue is full misses this broadcast instead of holding up
      // the sender. Such an error leaves its file alone; only a refused connection, meaning no
      // socket is bound there any more, removes it.
      if (sendto(fd, datagram, size, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&address),
                 sizeof address) < 0 &&
          errno == ECONNREFUSED) {
        unlink(path.c_str());
      }
    }
    close(fd);
  }
  closedir(dir);
}

// A datagram from the same user, in the form above; false otherwise.
bool Parse(const uint8_t *data, size_t size, std::u16string *name, WPARAM *wParam, LPARAM *lParam,
           std::u16string *atomText) {
  if (size < kHeaderSize || memcmp(data, kMagic, 4) != 0 || data[4] != kVersion) return false;
  size_t nameLength = Get16(data + 6);
  size_t atomLength = Get16(data + 8);
  // Both lengths are bounded before use, and the size must then match exactly: a name of 5 units
  // and an atom text of 3 need 28 + 2 * 8 = 44 bytes.
  if (nameLength == 0 || nameLength > kMaxName || atomLength > kMaxName) return false;
  if (size != kHeaderSize + 2 * (nameLength + atomLength)) return false;
  *wParam = static_cast<WPARAM>(Get64(data + 12));
  *lParam = static_cast<LPARAM>(Get64(data + 20));
  *name = GetUnits(data + kHeaderSize, nameLength);
  *atomText = GetUnits(data + kHeaderSize + 2 * nameLength, atomLength);
  // Registered names and atom texts end at their first NUL, so one inside is malformed. The
  // outputs are already written by then and must not be used when this gives false.
  return name->find(u'\0') == std::u16string::npos && atomText->find(u'\0') == std::u16string::npos;
}

}  // namespace

// Compares exactly, so the name must already be folded. Names from datagrams are, because the
// sender takes them from its own folded table.
UINT MsgRegistered_Find(const std::u16string &name) {
  Registered &registered = Names();
  std::lock_guard guard(registered.lock);
  for (size_t i = 0; i < registered.names.size(); i++) {
    if (registered.names[i] == name) return static_cast<UINT>(kFirstRegisteredMessage + i);
  }
  return 0;
}

bool MsgRegistered_Name(UINT message, std::u16string *name) {
  Registered &registered = Names();
  std::lock_guard guard(registered.lock);
  // The lower bound is tested first, since the unsigned subtraction would wrap for a smaller
  // number.
  if (message < kFirstRegisteredMessage || message - kFirstRegisteredMessage >= registered.names.size()) {
    return false;
  }
  *name = registered.names[message - kFirstRegisteredMessage];
  return true;
}

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Reads at most 256 units, enough to tell that a name is too long.
  size_t length = 0;
  while (length <= kMaxName && name[length]) length++;
  if (length == 0 || length > kMaxName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT message;
  bool openReceiver = false;
  try {
    std::u16string folded = MsgFoldName(name);
    Registered &registered = Names();
    std::lock_guard guard(registered.lock);
    message = 0;
    for (size_t i = 0; i < registered.names.size() && message == 0; i++) {
      if (registered.names[i] == folded) message = static_cast<UINT>(kFirstRegisteredMessage + i);
    }
    if (message == 0) {
      // Message numbers end at 0xFFFF, so the table is full when the next index would pass it.
      if (registered.names.size() >= 0x10000 - kFirstRegisteredMessage) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
      }
      registered.names.push_back(std::move(folded));
      message = static_cast<UINT>(kFirstRegisteredMessage + registered.names.size() - 1);
    }
    // Decided under the lock, so one thread alone gets to open the receiver. The opening itself
    // waits until the lock is released, keeping file and socket work out of it.
    openReceiver = !registered.receiverTried;
    registered.receiverTried = true;
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  if (openReceiver) OpenReceiver();
  return message;
}

BOOL MsgBroadcast_Post(UINT message, WPARAM wParam, LPARAM lParam) {
  std::u16string name;
  std::u16string atomText;
  bool withAtom = false;
  try {
    if (!MsgRegistered_Name(message, &name)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // An lParam such as 0xC005 counts as an atom only when that atom exists here; otherwise it
    // travels as a plain number with an empty atom text.
    withAtom =
        lParam >= kFirstStringAtom && lParam <= 0xFFFF && MsgAtom_Text(static_cast<ATOM>(lParam), &atomText);
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // Local windows come first, and the result is TRUE however many other processes the datagram
  // reaches.
  PostToTopLevel(message, wParam, lParam, withAtom ? &atomText : nullptr);

  // The zero fill supplies the header's unused bytes.
  uint8_t datagram[kMaxDatagram] = {};
  memcpy(datagram, kMagic, 4);
  datagram[4] = kVersion;
  Put16(datagram + 6, static_cast<uint16_t>(name.size()));
  Put16(datagram + 8, static_cast<uint16_t>(atomText.size()));
  Put64(datagram + 12, wParam);
  // The sender's own atom number goes along too, but a receiver replaces it when there is an atom
  // text.
  Put64(datagram + 20, static_cast<uint64_t>(lParam));
  PutUnits(datagram + kHeaderSize, name);
  PutUnits(datagram + kHeaderSize + 2 * name.size(), atomText);
  SendToOthers(datagram, kHeaderSize + 2 * (name.size() + atomText.size()));
  return TRUE;
}

// Reads until recvmsg has nothing more to give, so one wake-up handles all waiting datagrams. A
// rejected datagram is skipped and the loop goes on.
void MsgBroadcast_Receive(int fd) {
  uid_t self = geteuid();
  for (;;) {
    // One byte more than the longest valid datagram, so an oversized one cannot pass for a
    // full-length one.
    uint8_t data[kMaxDatagram + 1];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    iovec vector{data, sizeof data};
    msghdr header{};
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t size = recvmsg(fd, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (size < 0) {
      if (errno == EINTR) continue;
      return;
    }
    const ucred *sender = nullptr;
    for (cmsghdr *item = CMSG_FIRSTHDR(&header); item; item = CMSG_NXTHDR(&header, item)) {
      if (item->cmsg_level == SOL_SOCKET && item->cmsg_type == SCM_CREDENTIALS &&
          item->cmsg_len == CMSG_LEN(sizeof(ucred))) {
        sender = reinterpret_cast<const ucred *>(CMSG_DATA(item));
      }
    }
    // Without credentials the sender is unknown, and a truncated datagram or control part cannot
    // be relied on; both are dropped like one from another user.
    if (!sender || sender->uid != self || (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) continue;
    // Caught per datagram: running out of memory loses this one, and the next is still read.
    try {
      std::u16string name;
      std::u16string atomText;
      WPARAM wParam;
      LPARAM lParam;
      if (!Parse(data, static_cast<size_t>(size), &name, &wParam, &lParam, &atomText)) continue;
      UINT message = MsgRegistered_Find(name);
      // This process never registered the name, so no window here could know the message.
      if (message == 0) continue;
      PostToTopLevel(message, wParam, lParam, atomText.empty() ? nullptr : &atomText);
    } catch (const std::bad_alloc &) {
    }
  }
}
