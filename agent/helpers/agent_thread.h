// The agent's update thread: one thread object (magic xthr) that runs
// function(null) and ends with exit code 0. Started and joined by the
// monitor on the GUI thread. Its own namespace keeps it apart from the core
// library's POSIX-style Thread.
#pragma once

#include <cstdint>

namespace agent {

using ThreadFunction = void (*)(void *argument);

// kNoMemoryErr; kParamErr for a null function or while a thread is kept;
// the platform's error (kGenericErr when it gives none) when the thread
// cannot start.
int32_t Thread_Start(ThreadFunction function);
// Waits without limit for the kept thread and frees it. kBadReferenceErr
// when there is none.
int32_t Thread_Join();

}  // namespace agent
