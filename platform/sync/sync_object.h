// Waitable objects behind event and thread handles. Internal to platform/sync.
//
// All objects share one lock (SyncObjectLock): a wait on several objects then
// sees and consumes their states at once. Signalling unparks every waiter of
// the object; the waiters compete again under the lock.
//
// An object lives while it has references: its open handle, every wait in
// progress on it and, for a thread, the running thread itself.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/sync/sync_park.h"
#include "platform/sync/win_base.h"

constexpr uint32_t SyncMagic(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(d));
}

constexpr uint32_t kSyncEventMagic = SyncMagic('e', 'v', 'n', 't');
constexpr uint32_t kSyncEventFreed = SyncMagic('E', 'V', 'N', 'T');
constexpr uint32_t kSyncThreadMagic = SyncMagic('t', 'h', 'r', 'd');
constexpr uint32_t kSyncThreadFreed = SyncMagic('T', 'H', 'R', 'D');

struct SyncWaitBlock {
  SyncParker *parker;
  SyncWaitBlock *prev;
  SyncWaitBlock *next;
};

struct SyncObject {
  uint32_t magic;
  bool manualReset;
  bool signalled;
  uint32_t references;
  SyncWaitBlock *waiters;
};

// A thread object is signalled when its start routine has returned.
struct SyncThread : SyncObject {
  DWORD (*start)(void *parameter);
  void *parameter;
  DWORD id;
  DWORD exitCode;
};

std::mutex &SyncObjectLock();

// The object of an event or thread handle, or null. Lock held.
SyncObject *SyncObject_FromHandleLocked(HANDLE handle);

// Sets the object signalled and unparks its waiters. Lock held.
void SyncObject_SignalLocked(SyncObject *object);

// Drops one reference and frees the object at the last. Lock held.
void SyncObject_ReleaseLocked(SyncObject *object);
