// The service memory of the Wireless Zero Configuration records: blocks known
// by a 32-bit reference, so that records keep the library's 32-bit layouts.
//
// Lock: gLock guards the table. A block's bytes stay where they are until it
// is freed.
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/wlan/wzc.h"

namespace {

std::mutex gLock;
std::unordered_map<WZC_REF, std::vector<BYTE>> gBlocks;
WZC_REF gLast = 0;

WZC_REF NextFreeReference() {
  do {
    ++gLast;
  } while (gLast == 0 || gBlocks.count(gLast) != 0);
  return gLast;
}

}  // namespace

WZC_REF WzcMemory_Alloc(const void *bytes, DWORD size) {
  if (size == 0) return 0;
  try {
    std::vector<BYTE> block(size);
    if (bytes != nullptr) memcpy(block.data(), bytes, size);
    std::lock_guard<std::mutex> hold(gLock);
    WZC_REF reference = NextFreeReference();
    gBlocks.emplace(reference, std::move(block));
    return reference;
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

BYTE *WzcMemory_Get(WZC_REF reference, DWORD size) {
  std::lock_guard<std::mutex> hold(gLock);
  auto found = gBlocks.find(reference);
  if (found == gBlocks.end() || found->second.size() < size) return nullptr;
  return found->second.data();
}

DWORD WzcMemory_Size(WZC_REF reference) {
  std::lock_guard<std::mutex> hold(gLock);
  auto found = gBlocks.find(reference);
  return found != gBlocks.end() ? static_cast<DWORD>(found->second.size()) : 0;
}

void WzcMemory_Free(WZC_REF reference) {
  std::lock_guard<std::mutex> hold(gLock);
  gBlocks.erase(reference);
}
