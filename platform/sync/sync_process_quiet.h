// Whether the process does real work right now, read from the kernel: what
// the virtual clock asks before it lets a test move time on.
#pragma once

// True when every thread of the process but the caller sleeps and no TCP
// socket of the process has a segment still on its way through the kernel
// (sent, not yet acknowledged, not yet sent again) and the kernel has no
// received packet left to process. A thread woken by data on a socket counts
// as awake at once.
// Any thread may call it; it reads /proc and takes no lock.
bool SyncProcess_IsQuiet();
