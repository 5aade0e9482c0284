// Reading a stored profile document back into what the setup assistant
// compares: its security mode and whether it uses 802.1X. The document
// comes from the wireless service, so its size and depth are bounded.
// Pure function; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv/kv_object.h"

constexpr size_t kWLANProfileMaxBytes = 64 * 1024;
constexpr int kWLANProfileMaxDepth = 64;

// A new dictionary: raWM 0 (no encryption or an unknown cipher), 2 (WEP),
// 3 (TKIP) or 4 (AES); raEA, for TKIP and AES, the value of useOneX.
// kNotFoundErr for an empty document, kNameErr when there is no root or it is
// not WLANProfile, kMalformedErr when the root has no children or the
// document does not parse (or passes the bounds).
int32_t WLANReadProfileAnswer(const std::string &xml, KVTypeRef *answer);
