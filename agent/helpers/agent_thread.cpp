/*
 * Runs one function on a thread, with a single global slot for its record. Start fills the slot
 * and refuses a second thread until Join has emptied it, even if the function has already
 * returned. The record is the thread's parameter, so it must live until the wait in Join ends.
 */
#include "agent/helpers/agent_thread.h"

#include <new>

#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "platform/sync/sync_thread.h"
#include "platform/sync/sync_wait.h"

namespace agent {
namespace {

constexpr uint32_t kThreadMagic = FourCharCode("xthr");
constexpr uint32_t kFreedThreadMagic = FourCharCode("XTHR");

struct Thread {
  uint32_t magic;
  ThreadFunction function;
  void *argument;
  HANDLE handle;
};

Thread *g_updateThread = nullptr;

DWORD RunThread(void *parameter) {
  auto *thread = static_cast<Thread *>(parameter);
  thread->function(thread->argument);
  return 0;
}

}  // namespace

int32_t Thread_Start(ThreadFunction function) {
  if (!function || g_updateThread) return kParamErr;
  auto *thread = new (std::nothrow) Thread{kThreadMagic, function, nullptr, nullptr};
  if (!thread) return kNoMemoryErr;
  thread->handle = CreateThread(&RunThread, thread, nullptr);
  if (!thread->handle) {
    // Read before the clean-up, which could change the last error.
    DWORD error = GetLastError();
    thread->magic = kFreedThreadMagic;
    delete thread;
    return error ? static_cast<int32_t>(error) : kGenericErr;
  }
  g_updateThread = thread;
  return kNoErr;
}

int32_t Thread_Join() {
  Thread *thread = g_updateThread;
  if (!thread || thread->magic != kThreadMagic) return kBadReferenceErr;
  // The slot is emptied before the wait, so a repeated join gets kBadReferenceErr.
  g_updateThread = nullptr;
  WaitForSingleObject(thread->handle, INFINITE);
  CloseHandle(thread->handle);
  thread->magic = kFreedThreadMagic;
  delete thread;
  return kNoErr;
}

}  // namespace agent
