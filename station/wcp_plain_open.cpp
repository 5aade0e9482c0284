/*
 * Marks a session open, connecting it first if needed; a failed connect leaves it unopened.
 */
#include "station/wcp_plain_open.h"

#include "core/kv_errors.h"

int32_t WCPSession_Open(WCPSession *session, const char *addressList, const char *password,
                        uint32_t callOptions) {
  (void)callOptions;
  if (session == nullptr || session->magic != kWCPSessionMagic) return kParamErr;
  if (session->cancelled) return kCanceledErr;
  // Tested after cancellation, so a cancelled session fails even if open, and before the
  // arguments, which an open session does not need.
  if (session->open) return 0;
  if (addressList == nullptr || password == nullptr) return kParamErr;
  if (!session->connected) {
    int32_t err = WCPSession_Connect(session, addressList);
    if (err != 0) return err;
  }
  session->open = true;
  return 0;
}
