// Registered messages and broadcasts to the windows of every process of the
// user.
//
// PostMessageW(HWND_BROADCAST, message, wParam, lParam) takes registered
// messages only (ERROR_INVALID_PARAMETER otherwise: the words of other
// messages mean nothing in another process). It posts to every top-level
// window of this process and sends one datagram to every other process of
// the user that has registered a message, through Unix datagram sockets in
// the user's runtime folder ($XDG_RUNTIME_DIR/wendock, or wendock-runtime in
// the user's cache folder when XDG_RUNTIME_DIR is unset; a folder of another
// user or open to others is refused). The datagram carries the message's name, so each receiver
// posts its own number for it, to its top-level windows, and only when it has
// registered that name itself. Datagrams from other users are dropped.
//
// An lParam that is a string atom of the sender (msg_atom.h) carries the
// atom's text: each receiving window gets an atom of its own process with
// that text, which it deletes when done. wParam and other lParam values go
// as numbers.
#pragma once

#include "platform/msg/msg_types.h"

// The process's number for a name (compared without case), the same for every
// call with that name: 0xC000..0xFFFF, or 0 for an empty or over-long name
// (more than 255 characters) or a full table. The first call opens the
// process's broadcast socket, so that broadcasts of other processes arrive;
// broadcasts still work locally when the folder cannot be used.
UINT RegisterWindowMessageW(LPCWSTR name);
