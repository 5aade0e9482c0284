// What the receiver of a session controller's message owns, and how it is
// freed. A window calls this once it has handled such a message, and its
// drop hook (platform/msg) calls it for the messages it never got; a session
// calls it for a message it could not post and for those it takes back when
// it is destroyed.
#pragma once

#include "platform/msg/msg_types.h"

// Deletes the ReadRetryInfo of 1225 and releases the objects of 1228, 1240,
// 1245, 1246 and 1247; other messages carry nothing to free.
void SessionMessage_ReleasePayload(UINT message, WPARAM wParam, LPARAM lParam);
// The same as a drop hook, and for TakeBackTaggedMessages.
void SessionMessage_DropPayload(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
