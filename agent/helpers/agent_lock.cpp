/*
 * Keeps one recursive critical section behind a global pointer. Each call except creation first
 * checks the pointer and its magic through ValidLock, and returns kBadReferenceErr if either
 * fails.
 */
#include "agent/helpers/agent_lock.h"

#include <new>

#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "platform/sync/sync_critical_section.h"

namespace {

constexpr uint32_t kLockMagic = FourCharCode("xlck");
constexpr uint32_t kFreedLockMagic = FourCharCode("XLCK");

struct Lock {
  uint32_t magic;
  CRITICAL_SECTION section;
};

Lock *g_lock = nullptr;

Lock *ValidLock() {
  return g_lock && g_lock->magic == kLockMagic ? g_lock : nullptr;
}

}  // namespace

int32_t Lock_Create() {
  if (g_lock) return kParamErr;
  auto *lock = new (std::nothrow) Lock;
  if (!lock) return kNoMemoryErr;
  lock->magic = kLockMagic;
  InitializeCriticalSection(&lock->section);
  // Published only once the section is initialised, so a lock found through the pointer can be
  // entered.
  g_lock = lock;
  return kNoErr;
}

int32_t Lock_Delete() {
  Lock *lock = ValidLock();
  if (!lock) return kBadReferenceErr;
  // Cleared before the section is destroyed, so later calls find no lock.
  g_lock = nullptr;
  DeleteCriticalSection(&lock->section);
  lock->magic = kFreedLockMagic;
  delete lock;
  return kNoErr;
}

int32_t Lock_Enter() {
  Lock *lock = ValidLock();
  if (!lock) return kBadReferenceErr;
  EnterCriticalSection(&lock->section);
  return kNoErr;
}

int32_t Lock_Leave() {
  Lock *lock = ValidLock();
  if (!lock) return kBadReferenceErr;
  LeaveCriticalSection(&lock->section);
  return kNoErr;
}
