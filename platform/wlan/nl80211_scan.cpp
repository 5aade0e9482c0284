/*
 * Asks the kernel over generic netlink for the scan results of one wireless interface and collects
 * the information elements of each BSS under its BSSID. Nl80211_DumpScan first has FamilyId look
 * up the number of the nl80211 family, then sends the dump request under that number and reads
 * datagrams until the end-of-dump message. Each datagram passes through WalkMessages and then
 * WalkAttributes, once for the message and once for the nested BSS, with lengths checked before
 * data is read. One deadline spans both exchanges. Results go straight into the caller's map, so a
 * failure midway leaves the entries read so far.
 */
#include "platform/wlan/nl80211_scan.h"

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/sync/sync_clock.h"
#include "platform/wlan/wlan.h"

namespace {

// Limits the whole of Nl80211_DumpScan, the family lookup included, not each single wait.
constexpr DWORD kDumpTimeoutMs = 3000;

// A view into the received datagram without header or padding; data is valid only until that
// buffer is refilled.
struct Attribute {
  uint16_t type;
  const uint8_t *data;
  size_t length;
};

// Walks the attributes of [bytes, bytes + length): false at one that passes
// the end; visit may stop the walk by returning false.
template <typename Visit>
bool WalkAttributes(const uint8_t *bytes, size_t length, Visit visit) {
  size_t offset = 0;
  // offset never passes length, so the unsigned subtraction cannot wrap.
  while (length - offset >= NLA_HDRLEN) {
    nlattr header;
    // Copied out because the bytes need not be aligned for the struct.
    memcpy(&header, bytes + offset, sizeof header);
    // A length below the header size would make the payload length wrap and could stall the walk,
    // so it ends the walk as malformed.
    if (header.nla_len < NLA_HDRLEN || header.nla_len > length - offset) return false;
    // The mask removes the nested and byte-order flag bits, so a nest still compares equal to its
    // plain type.
    Attribute attribute{static_cast<uint16_t>(header.nla_type & NLA_TYPE_MASK), bytes + offset + NLA_HDRLEN,
                        header.nla_len - size_t{NLA_HDRLEN}};
    if (!visit(attribute)) return true;
    // The last attribute may come without padding: with nla_len 10 and 10 bytes left, the aligned
    // step of 12 is cut to 10 and the walk ends exactly at length.
    offset += std::min<size_t>(NLA_ALIGN(header.nla_len), length - offset);
  }
  return offset == length;
}

// Adds one BSS to the map. Attributes may come in any order, so both element sets are noted during
// the walk and the choice falls after it.
DWORD ReadBss(const Attribute &nest, WlanScanElements *elements) {
  WlanBSSID bssid{};
  bool haveBssid = false;
  const Attribute *chosen = nullptr;
  Attribute probe{}, beacon{};
  bool haveProbe = false, haveBeacon = false;
  bool whole = WalkAttributes(nest.data, nest.length, [&](const Attribute &attribute) {
    if (attribute.type == NL80211_BSS_BSSID && attribute.length == bssid.size()) {
      memcpy(bssid.data(), attribute.data, bssid.size());
      haveBssid = true;
    } else if (attribute.type == NL80211_BSS_INFORMATION_ELEMENTS) {
      probe = attribute;
      haveProbe = true;
    } else if (attribute.type == NL80211_BSS_BEACON_IES) {
      beacon = attribute;
      haveBeacon = true;
    }
    return true;
  });
  if (!whole) return ERROR_INVALID_DATA;
  // Without a BSSID there is no key to store under; the entry is skipped and the dump goes on.
  if (!haveBssid) return ERROR_SUCCESS;
  // Presence decides, not size: an empty information element attribute still wins over the
  // beacon's.
  if (haveProbe) chosen = &probe;
  else if (haveBeacon) chosen = &beacon;
  // The limit holds for new keys only; a BSSID already in the map can still be updated when it is
  // full.
  if (elements->size() >= kNl80211MaxBssCount && elements->find(bssid) == elements->end())
    return ERROR_NOT_ENOUGH_MEMORY;
  // Creates the entry even when no elements came, so the BSS is still listed, with an empty
  // vector. A repeated BSSID has its elements replaced only if the new entry brings some.
  std::vector<uint8_t> &stored = (*elements)[bssid];
  if (chosen != nullptr) stored.assign(chosen->data, chosen->data + chosen->length);
  return ERROR_SUCCESS;
}

DWORD ReadScanMessage(const uint8_t *payload, size_t length, WlanScanElements *elements) {
  if (length < GENL_HDRLEN) return ERROR_INVALID_DATA;
  genlmsghdr header;
  memcpy(&header, payload, sizeof header);
  if (header.cmd != NL80211_CMD_NEW_SCAN_RESULTS) return ERROR_SUCCESS;
  DWORD err = ERROR_SUCCESS;
  bool whole = WalkAttributes(payload + GENL_HDRLEN, length - GENL_HDRLEN, [&](const Attribute &attribute) {
    if (attribute.type == NL80211_ATTR_BSS) err = ReadBss(attribute, elements);
    return err == ERROR_SUCCESS;
  });
  // Checked before whole, because a walk stopped by the visitor counts as whole.
  if (err != ERROR_SUCCESS) return err;
  return whole ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

// Walks the netlink messages of a datagram.
template <typename Visit>
DWORD WalkMessages(const uint8_t *bytes, size_t length, Visit visit) {
  size_t offset = 0;
  while (length - offset >= NLMSG_HDRLEN) {
    nlmsghdr header;
    memcpy(&header, bytes + offset, sizeof header);
    if (header.nlmsg_len < NLMSG_HDRLEN || header.nlmsg_len > length - offset) return ERROR_INVALID_DATA;
    DWORD err = visit(header, bytes + offset + NLMSG_HDRLEN, header.nlmsg_len - size_t{NLMSG_HDRLEN});
    if (err != ERROR_SUCCESS) return err;
    // Steps by the aligned length but not past the end, as in WalkAttributes, so a last message
    // without padding is accepted.
    offset += std::min<size_t>(NLMSG_ALIGN(header.nlmsg_len), length - offset);
  }
  return offset == length ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

DWORD KernelError(const uint8_t *payload, size_t length) {
  if (length < sizeof(nlmsgerr)) return ERROR_INVALID_DATA;
  nlmsgerr error;
  memcpy(&error, payload, sizeof error);
  // The kernel sends a negative errno; compared as sent, since any other
  // value (INT_MIN too) may come in a malformed reply.
  switch (error.error) {
    // An error message with code 0 is an acknowledgement.
    case 0:
      return ERROR_SUCCESS;
    // The same code that Nl80211_DumpScan gives for an unknown name, so an interface that vanishes
    // after the index lookup looks the same to the caller.
    case -ENOENT:
    case -ENODEV:
      return ERROR_NOT_FOUND;
    case -EPERM:
    case -EACCES:
      return ERROR_ACCESS_DENIED;
    default:
      return ERROR_GEN_FAILURE;
  }
}

class Socket {
 public:
  // Non-blocking, so that recv returns at once and the waiting is done in Receive, where the
  // deadline applies.
  Socket() : fd_(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_GENERIC)) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket &) = delete;
  Socket &operator=(const Socket &) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// nla_len leaves out the padding, while the buffer grows by the aligned size: 5 bytes of data give
// nla_len 9 and 12 bytes appended, the last 3 zeroed by resize. Header and data together must fit
// in 16 bits.
void PutAttribute(std::vector<uint8_t> *message, uint16_t type, const void *data, size_t length) {
  nlattr header{static_cast<uint16_t>(NLA_HDRLEN + length), type};
  size_t at = message->size();
  message->resize(at + NLA_ALIGN(header.nla_len));
  memcpy(message->data() + at, &header, sizeof header);
  memcpy(message->data() + at + NLA_HDRLEN, data, length);
}

bool Send(int fd, uint16_t type, uint16_t flags, uint8_t command, const std::vector<uint8_t> &attributes) {
  std::vector<uint8_t> message(NLMSG_HDRLEN + GENL_HDRLEN);
  // The length covers both headers and the attributes: for the scan request 16 + 4 + 8 = 28 bytes.
  nlmsghdr header{static_cast<uint32_t>(message.size() + attributes.size()), type,
                  static_cast<uint16_t>(NLM_F_REQUEST | flags), 1, 0};
  genlmsghdr generic{command, 1, 0};
  memcpy(message.data(), &header, sizeof header);
  memcpy(message.data() + NLMSG_HDRLEN, &generic, sizeof generic);
  message.insert(message.end(), attributes.begin(), attributes.end());
  return send(fd, message.data(), message.size(), 0) == static_cast<ssize_t>(message.size());
}

// The next datagram, waiting on the process clock until the deadline.
bool Receive(int fd, uint64_t deadline, std::vector<uint8_t> *datagram) {
  // Restores the full size each time, since the previous datagram shrank the buffer to its own
  // length.
  datagram->resize(kNl80211MaxDatagramBytes);
  for (;;) {
    ssize_t n = recv(fd, datagram->data(), datagram->size(), 0);
    if (n >= 0) {
      datagram->resize(static_cast<size_t>(n));
      return true;
    }
    if (errno != EAGAIN && errno != EINTR) return false;
    pollfd wanted{fd, POLLIN, 0};
    // Only 0 ends the wait; after any other result recv is tried again and decides.
    if (SyncClock_Poll(&wanted, 1, deadline) == 0) return false;
  }
}

// The kernel assigns family numbers at run time, so the id is asked for by name. Every failure, a
// timeout or kernel error included, is reported as ERROR_NOT_SUPPORTED.
DWORD FamilyId(int fd, uint64_t deadline, uint16_t *id) {
  std::vector<uint8_t> attributes;
  // sizeof counts the terminating null, which is sent as part of the name.
  PutAttribute(&attributes, CTRL_ATTR_FAMILY_NAME, NL80211_GENL_NAME, sizeof NL80211_GENL_NAME);
  if (!Send(fd, GENL_ID_CTRL, 0, CTRL_CMD_GETFAMILY, attributes)) return ERROR_NOT_SUPPORTED;
  std::vector<uint8_t> datagram;
  if (!Receive(fd, deadline, &datagram)) return ERROR_NOT_SUPPORTED;
  bool found = false;
  DWORD err = WalkMessages(datagram.data(), datagram.size(), [&](const nlmsghdr &header, const uint8_t *payload,
                                                                 size_t length) -> DWORD {
    if (header.nlmsg_type == NLMSG_ERROR) return KernelError(payload, length);
    if (header.nlmsg_type != GENL_ID_CTRL || length < GENL_HDRLEN) return ERROR_SUCCESS;
    WalkAttributes(payload + GENL_HDRLEN, length - GENL_HDRLEN, [&](const Attribute &attribute) {
      if (attribute.type == CTRL_ATTR_FAMILY_ID && attribute.length >= sizeof(uint16_t)) {
        memcpy(id, attribute.data, sizeof(uint16_t));
        found = true;
      }
      return !found;
    });
    return ERROR_SUCCESS;
  });
  return err == ERROR_SUCCESS && found ? ERROR_SUCCESS : ERROR_NOT_SUPPORTED;
}

}  // namespace

// Sets done but never clears it, so the caller starts it at false. Messages of another type than
// familyId are skipped, and errors from the kernel end the walk.
DWORD Nl80211_ReadScanDatagram(const uint8_t *bytes, size_t length, uint16_t familyId, WlanScanElements *elements,
                               bool *done) {
  return WalkMessages(bytes, length, [&](const nlmsghdr &header, const uint8_t *payload, size_t size) -> DWORD {
    if (header.nlmsg_type == NLMSG_DONE) {
      *done = true;
      return ERROR_SUCCESS;
    }
    if (header.nlmsg_type == NLMSG_ERROR) return KernelError(payload, size);
    if (header.nlmsg_type != familyId) return ERROR_SUCCESS;
    return ReadScanMessage(payload, size, elements);
  });
}

// Adds to elements without clearing it first.
DWORD Nl80211_DumpScan(const char *interface, WlanScanElements *elements) {
  unsigned index = if_nametoindex(interface);
  if (index == 0) return ERROR_NOT_FOUND;
  Socket socket;
  if (socket.fd() < 0) return ERROR_NOT_SUPPORTED;
  uint64_t deadline = SyncClock_Deadline(kDumpTimeoutMs);
  uint16_t family = 0;
  DWORD err = FamilyId(socket.fd(), deadline, &family);
  if (err != ERROR_SUCCESS) return err;
  std::vector<uint8_t> attributes;
  // Fixes the attribute's payload at four bytes, whatever the width of unsigned.
  uint32_t ifindex = index;
  PutAttribute(&attributes, NL80211_ATTR_IFINDEX, &ifindex, sizeof ifindex);
  // The dump flag makes the kernel answer with a series of messages closed by NLMSG_DONE, which
  // the loop below waits for.
  if (!Send(socket.fd(), family, NLM_F_DUMP, NL80211_CMD_GET_SCAN, attributes)) return ERROR_GEN_FAILURE;
  bool done = false;
  std::vector<uint8_t> datagram;
  while (!done) {
    if (!Receive(socket.fd(), deadline, &datagram)) return ERROR_TIMEOUT;
    err = Nl80211_ReadScanDatagram(datagram.data(), datagram.size(), family, elements, &done);
    if (err != ERROR_SUCCESS) return err;
  }
  return ERROR_SUCCESS;
}
