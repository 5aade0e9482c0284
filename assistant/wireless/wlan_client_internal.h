// Helpers shared by the WLAN client's files.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv/kv_object.h"
#include "platform/wlan/wlan.h"

// A block handed out by the WLAN functions, freed at the end of a scope.
template <typename T>
struct WlanBlock {
  T *block = nullptr;
  WlanBlock() = default;
  WlanBlock(const WlanBlock &) = delete;
  WlanBlock &operator=(const WlanBlock &) = delete;
  ~WlanBlock() { WlanFreeMemory(block); }
};

// The text under a code key of settings; empty when absent or no text.
std::string WLANSettingsText(KVTypeRef settings, uint32_t code);
