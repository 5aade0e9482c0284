// Notification centers: a notification is a name (string), an optional object
// and an optional user-info dictionary; a post calls every observer whose
// filters match. Two centers per process, each made on first use:
//
// - the local center calls the matching observers on the posting thread
//   before the post returns;
// - the distributed center sends each post as one datagram to the other
//   processes of this computer (loopback multicast) and to itself, and calls
//   the observers of every datagram received on the run loop's thread, never
//   inside the post. Its objects must be strings. Only datagrams from
//   127.0.0.1 arriving on the loopback interface are taken.
//
// Any thread may post and add observers. Callbacks run without any lock of
// the module held: they may post and add observers (an observer added during
// a delivery is not called for it) and may shut the module down. A center
// stays usable by a post already under way when NotifyCenter_Shutdown runs
// and is freed by the last one; a later call with the old pointer is refused
// (kBadReferenceErr) or does nothing.
//
// The distributed center sets the run loop up on the calling thread when it
// is not yet (core/run_loop.h): open it on the run loop's thread first.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"
#include "core/kv/kv_string.h"

struct NotifyCenter;
typedef NotifyCenter *NotifyCenterRef;

typedef void (*NotifyCallback)(NotifyCenterRef center, void *context, KVStringRef name, KVTypeRef object,
                               KVTypeRef userInfo);

// Null when memory runs out.
NotifyCenterRef NotifyCenter_GetLocalCenter();
// Null when it cannot be opened; the next call tries again.
NotifyCenterRef NotifyCenter_GetDistributedCenter();

// Appends an observer. name null observes every name (names compare exactly);
// object null every object. On the local center the object filter is the
// very pointer posted (not retained); on the distributed center a string,
// retained, that the posted object must equal. Nothing happens for an
// invalid center, a distributed center with an object that is not a string,
// or without memory. Observers stay until the module shuts down.
void NotifyCenter_AddObserver(NotifyCenterRef center, void *context, NotifyCallback callback,
                              KVStringRef name, KVTypeRef object);

// Local center: calls the matching observers, then 0. Distributed center:
// sends one datagram: 0 when every byte was sent, kTypeErr when the name is not
// a string, the object not a string or the user info not a dictionary,
// kNoMemoryErr without memory, kOverflowErr when the encoding exceeds 32768 bytes (no
// receiver would take it), or the Windows Sockets error of the send. Both:
// kBadReferenceErr for an invalid center.
int32_t NotifyCenter_PostNotification(NotifyCenterRef center, KVStringRef name, KVTypeRef object,
                                      KVTypeRef userInfo);

// Closes both centers (each when the posts using it have returned). A later
// Get makes a new center.
void NotifyCenter_Shutdown();
