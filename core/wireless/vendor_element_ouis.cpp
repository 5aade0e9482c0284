/*
 * Holds the two OUIs in use as separate relaxed atomics, so a Get racing a Set may return one old
 * and one new value.
 */
#include "core/wireless/vendor_element_ouis.h"

#include <atomic>

namespace {

std::atomic<uint32_t> firstOUI{kDefaultMakerOUIs.first};
std::atomic<uint32_t> secondOUI{kDefaultMakerOUIs.second};

}  // namespace

MakerOUIs MakerOUIs_Get() {
  return {firstOUI.load(std::memory_order_relaxed), secondOUI.load(std::memory_order_relaxed)};
}

void MakerOUIs_Set(const MakerOUIs &ouis) {
  // Cut to 24 bits, so that MakerElementKey's shift by 8 loses nothing.
  firstOUI.store(ouis.first & kMaxOUI, std::memory_order_relaxed);
  secondOUI.store(ouis.second & kMaxOUI, std::memory_order_relaxed);
}
