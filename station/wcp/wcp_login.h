// Opening a WCP session: the login policy, the SRP-6a login (command 26), the
// older key exchange (command 23) and the plain session. Same thread rules
// as the session itself (station/wcp_session.h).
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>

#include "core/kv/kv_object.h"
#include "station/wcp/wcp_session.h"

// Reply time-out of each login round.
inline constexpr int32_t kWCPLoginReplyTimeoutMs = 15000;
inline constexpr size_t kWCPExchangeSize = 304;
inline constexpr uint8_t kWCPExchangeVersion = 1;
// Largest reply body taken before login. A login reply holds at most a group
// (modulus, generator), a salt and a public key: a few KB even for the
// largest group.
inline constexpr int32_t kWCPMaxLoginReplySize = 64 * 1024;

// Connects when needed and logs in, strongest method first. Unless the
// options hold kWCPSessionOlderOnly: SRP; when the station refuses it (kRefusedErr or
// kWrongPasswordErr) and kWCPSessionSecureOnly is clear, the older key exchange on a new
// connection; when that is refused too, a plain session on a new connection.
// The older methods need the caller's consent: kWCPSessionSecureOnly marks
// its absence, and then the refused SRP login gives kSecureLoginUnavailableErr and nothing less
// secure is tried (also with kWCPSessionOlderOnly). Every other failure of a
// method is returned as it is. 0 at once when the session is already open;
// kCanceledErr once cancelled; kWrongPasswordErr for a wrong password. A failure leaves the
// session disconnected.
int32_t WCPSession_Open(WCPSession *session, const char *addressList, const char *password, uint16_t options);
// Whether the session's last login (WCPSession_Open) was the SRP login,
// also after it disconnected: the station proved it knows the password.
bool WCPSession_LastLoginWasSRP(const WCPSession *session);
// The number of SRP logins the session made; 0 for an invalid session.
uint32_t WCPSession_SRPLoginCount(const WCPSession *session);

// The SRP-6a login on the connected session; the session is SRP encrypted on
// success. kTypeErr, kKeyMissingErr, kValueErr, kSizeErr, kAuthenticationErr (the station's proof did not
// match), kInternalErr, or a station status or connection error.
int32_t WCPSession_LoginSRP(WCPSession *session, const char *password);

// The older key exchange on the connected session; the session is exchange
// encrypted on success. kConnectionClosedErr without connection, kSizeErr (reply size), kChecksumErr
// (body checksum), kUnsupportedErr (version byte), kGenericErr, or a station status or
// connection error.
int32_t WCPSession_KeyExchange(WCPSession *session);

// One counted KVB0 request (options 0x4, the empty password) and its KVB0
// reply; *reply is the caller's to release. kSizeErr (and the connection
// dropped) for an empty or streamed reply body or one above
// kWCPMaxLoginReplySize, before any of it is read.
int32_t WCPSession_Transact(WCPSession *session, uint32_t command, KVTypeRef request, KVTypeRef *reply);

// A key pair of the older exchange over the prime of the station constants
// with generator 2.
struct WCPDHKeyPair {
  BIGNUM *privateKey;
  BIGNUM *prime;
};
// The public key, left-padded, into publicKey. kNoMemoryErr, kParamErr (the prime),
// kGenericErr (generation failed).
int32_t WCP_DHCreateKeyPair(WCPDHKeyPair *keyPair, uint8_t publicKey[128]);
// The first 16 bytes of the SHA-1 digest of the shared secret's minimal
// bytes. kParamErr when the station's key cannot be read, kGenericErr when it is not
// in 2..p-2 or the secret fails.
int32_t WCP_DHDeriveKey(const WCPDHKeyPair *keyPair, const uint8_t stationKey[128], uint8_t key[16]);
// Wipes and releases the key pair's numbers.
void WCP_DHFreeKeyPair(WCPDHKeyPair *keyPair);
