// Whether the process does real work right now, read from the kernel: what
// the virtual clock asks before it lets a test move time on.
#pragma once

// True when every thread of the process but the caller sleeps and no TCP
// socket of the process has data or a connection still on its way through
// the kernel (a segment the peer has not acknowledged, a connection waiting
// to be accepted). A thread woken by data on a socket counts as awake at once.
// Any thread may call it; it reads /proc and takes no lock.
bool SyncProcess_IsQuiet();
