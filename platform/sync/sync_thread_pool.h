// The process's thread pool: work items run on pool threads, started on
// demand up to a fixed number and kept for the life of the process. Items
// queued while every thread is busy wait for the next free thread, in order.
#pragma once

#include "platform/sync/sync_thread.h"
#include "platform/sync/win_base.h"

constexpr ULONG WT_EXECUTEDEFAULT = 0;

// Queues function(context) from any thread. Flags must be WT_EXECUTEDEFAULT.
// FALSE with GetLastError when the item cannot be queued.
BOOL QueueUserWorkItem(LPTHREAD_START_ROUTINE function, void *context, ULONG flags);
