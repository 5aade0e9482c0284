/*
 * Reads the element replies of get and set requests and disconnects when one breaks its bounds.
 * Both readers set a WCPReplyDeadline, then loop over the elements, adding their sizes to a
 * ReplyBudget, until the element with code 0 arrives and settles the result.
 */
#include "station/wcp/wcp_replies.h"

#include <openssl/crypto.h>

#include <vector>

#include "core/kv/kv_errors.h"
#include "station/wcp/wcp_message.h"

namespace {

// What the elements read so far have used of the reply's bounds.
struct ReplyBudget {
  uint64_t bytes = 0;
  uint32_t values = 0;
  uint32_t errors = 0;
};

// What is left of the reply stays unread, so the connection cannot serve another command.
int32_t Broken(WCPSession *session, int32_t err) {
  WCPSession_Disconnect(session);
  return err;
}

// Counts one element against the bounds; false when it goes past them.
bool Spend(ReplyBudget *budget, const WCPPropertyElement &element, uint32_t count) {
  // A value of 100 bytes costs 112 with its header. The closing element pays for its bytes too but
  // is not held against count.
  budget->bytes += kWCPElementHeaderSize + uint64_t{element.size};
  if (budget->bytes > static_cast<uint64_t>(kWCPMaxBodySize)) return false;
  if (element.code == 0) return true;
  // Values and errors are counted apart: with count 2, two of each pass and a third of either is
  // refused.
  uint32_t &used = (element.flags & kWCPElementError) != 0 ? budget->errors : budget->values;
  return ++used <= count;
}

int32_t ReceiveValue(WCPSession *session, int32_t timeoutMs, const WCPPropertyElement &element,
                     WCPGetValueFunc onValue, void *context) {
  std::vector<uint8_t> bytes(element.size);
  int32_t err = WCPSession_Receive(session, timeoutMs, bytes.size(), bytes.data());
  if (err != 0) return err;
  if ((element.flags & kWCPElementScrambled) != 0) WCP_Descramble(bytes.data(), bytes.size());
  err = onValue(context, element.code, bytes.data(), bytes.size());
  // Wiped before the result is looked at, so a failing callback leaves no value behind in freed
  // memory.
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  return err == 0 ? 0 : Broken(session, err);
}

}  // namespace

WCPReplyDeadline::WCPReplyDeadline(WCPSession *session, int32_t limitMs)
    : session_(session), previous_(session->receiveDeadline) {
  // The earlier deadline wins, so an inner reader can shorten an outer limit but not extend it.
  uint64_t deadline = SyncClock_Deadline(static_cast<DWORD>(limitMs));
  WCPSession_SetReceiveDeadline(session, deadline < previous_ ? deadline : previous_);
}

WCPReplyDeadline::~WCPReplyDeadline() { WCPSession_SetReceiveDeadline(session_, previous_); }

int32_t WCPSession_ReceiveBoundedHeader(WCPSession *session, int32_t timeoutMs, WCPMessageHeader *header) {
  if (session == nullptr) return kParamErr;
  WCPReplyDeadline deadline(session);
  return WCPSession_ReceiveHeader(session, timeoutMs, header);
}

int32_t WCPSession_ReceiveGetReply(WCPSession *session, int32_t timeoutMs, uint32_t count, WCPGetValueFunc onValue,
                                   void *context, bool *terminated) {
  if (terminated != nullptr) *terminated = false;
  if (session == nullptr || onValue == nullptr) return kParamErr;
  WCPReplyDeadline deadline(session);
  int32_t err = WCPSession_ReceiveHeader(session, timeoutMs, nullptr);
  if (err != 0) return err;
  ReplyBudget budget;
  int32_t remembered = 0;
  for (;;) {
    WCPPropertyElement element;
    err = WCPSession_ReceiveElementHeader(session, timeoutMs, &element);
    if (err != 0) return err;
    if (!Spend(&budget, element, count)) return Broken(session, kSizeErr);
    if (element.code != 0 && (element.flags & kWCPElementError) == 0) {
      err = ReceiveValue(session, timeoutMs, element, onValue, context);
      if (err != 0) return err;
      continue;
    }
    // Reached by error elements and by the closing element; both must hold a 4-byte status.
    if (element.size != 4) return Broken(session, kSizeErr);
    uint8_t bytes[4];
    err = WCPSession_Receive(session, timeoutMs, sizeof(bytes), bytes);
    if (err != 0) return err;
    auto status = static_cast<int32_t>(WCP_ReadBig32(bytes));
    if (element.code != 0) {
      if (remembered == 0) remembered = status;
      continue;
    }
    if (terminated != nullptr) *terminated = true;
    if (remembered != 0) return remembered;
    // Without error elements, the closing status counts only when no value came: after one value a
    // closing -5 gives 0, after none it gives -5.
    return budget.values == 0 ? status : 0;
  }
}

int32_t WCPSession_ReceiveSetStatuses(WCPSession *session, int32_t timeoutMs, int32_t *firstStatus,
                                      uint32_t *refusedCount) {
  if (session == nullptr || firstStatus == nullptr) return kParamErr;
  *firstStatus = 0;
  if (refusedCount != nullptr) *refusedCount = 0;
  WCPReplyDeadline deadline(session);
  ReplyBudget budget;
  for (;;) {
    WCPPropertyElement element;
    int32_t status = 0;
    int32_t err = WCPSession_ReceiveStatusElement(session, timeoutMs, &element, &status);
    if (err != 0) return err;
    if (*firstStatus == 0) *firstStatus = status;
    if (element.code == 0) return 0;
    if (status != 0 && refusedCount != nullptr) ++*refusedCount;
    // Each element has size 4 and so costs 16 bytes: 1048576 of them fit in the bound and the next
    // is refused. Spend is not used, since a set reply has no count to keep to.
    budget.bytes += kWCPElementHeaderSize + uint64_t{element.size};
    if (budget.bytes > static_cast<uint64_t>(kWCPMaxBodySize)) return Broken(session, kSizeErr);
  }
}
