// Opening a session without a login: connects when not connected and marks
// the session open, so that commands travel in a plain session with the
// scrambled password in every header. Stands in for the login policy until
// that is built; same contract as the policy's open.
#pragma once

#include <cstdint>

#include "station/wcp_session.h"

// 0 when open; -6705 for a null session, address list or password, -6723
// once cancelled, else the connect error.
int32_t WCPSession_Open(WCPSession *session, const char *addressList, const char *password,
                        uint32_t callOptions);
