// Whether an SMB server answers before a share is mounted: the name is
// resolved and a TCP connection to port 445 of one of its addresses is
// opened (and closed again) before the deadline. Any thread.
#pragma once

#include <cstdint>
#include <string>

constexpr uint16_t kSmbPort = 445;

// The deadline is on the process clock (platform/sync/sync_clock.h).
bool SmbHostAnswers(const std::string &server, uint64_t deadline);
