// The agent's GET of the update catalogue and its signature: one body, whole,
// in memory, with every wait limited to kAgentHttpTimeoutMs on the process
// clock. Runs on the update thread and blocks it; another thread stops a
// transfer by setting the stop flag it passed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kAgentHttpTimeoutMs = 5000;
// Bodies are shorter than 1 MiB; a longer one announced is refused before
// anything is allocated.
inline constexpr uint64_t kAgentHttpMaxBodyBytes = 1048575;
// The response header, up to its blank line.
inline constexpr uint64_t kAgentHttpMaxHeaderBytes = 8190;

// The response header passed kAgentHttpMaxHeaderBytes.
inline constexpr int32_t kHTTPHeaderTooLongErr = -6763;

// On success *body is a malloc'd copy of the body with a NUL after it (the
// caller frees it) and *length its length. stop may be null.
// kParamErr for a scheme other than http or https (in any case) or a null
// argument; kConnectionClosedErr when the host is unknown, refuses or drops
// the connection; kTimeoutErr; kCanceledErr when stop was set; kNoMemoryErr;
// kSizeErr for a body of 1 MiB or more; kHTTPHeaderTooLongErr; kMalformedErr
// for a reply that is no HTTP response; the status when it is not 200
// (kGenericErr for status 0); kNotFoundErr without Content-Length;
// kUnderrunErr for a Content-Length of 0; kGenericErr otherwise.
int32_t HTTPGet(const char *url, char **body, size_t *length, const std::atomic<bool> *stop);
