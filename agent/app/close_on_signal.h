// SIGTERM and SIGINT close the agent as closing its window does: a thread
// of its own waits for them and posts WM_CLOSE to the agent window (or
// WM_QUIT to the GUI thread while there is none), so no signal handler
// touches the message queues. Call once from main, before any other thread
// starts: the signals are blocked in every thread but the waiting one.
#pragma once

// False when the signals cannot be blocked or the thread cannot start.
bool CloseOnTerminationSignals();
