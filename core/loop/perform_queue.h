// The perform queue: runs function(context) on the run loop's thread (the GUI
// thread), as soon as the run loop drains its sources or after a delay.
//
// Any thread may queue. Functions run on the run loop's thread, one at a
// time, outside the queue's lock; those queued without a delay run in the
// order queued, and one queued from inside a running function runs in the
// same drain after those queued before it. A delayed request queued from
// another thread has its timer armed by the run loop's thread at its next
// drain; the delay counts from the call.
//
// Start the queue (or the run loop) on the run loop's thread before any other
// thread queues: the first use sets the run loop up on the calling thread.
// Shut it down on the run loop's thread.
#pragma once

#include <cstdint>

typedef void (*PerformFunction)(void *context);

// 0, or the error of the run loop's set-up, kNoMemoryErr without memory, 22 when the
// lock cannot be made. 0 when started already.
int32_t RunLoop_InitPerformQueue();
// A delay above 0 runs the function that many seconds later; 0, a negative
// delay or NaN at the next drain. Starts the queue when needed. reserved is
// not used. 0, the start's error, kParamErr for a null function, kNoMemoryErr without
// memory, kGenericErr when the delay's timer cannot be made; on error nothing is
// queued.
int32_t RunLoop_PerformAfterDelay(PerformFunction function, void *context, void *reserved,
                                  double delaySeconds);
int32_t RunLoop_PerformOnMainThread(PerformFunction function, void *context);
// Drops every pending request without running it and stops the queue; a
// later request starts it again.
void RunLoop_ShutdownPerformQueue();
