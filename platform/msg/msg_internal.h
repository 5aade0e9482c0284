// Queues and windows shared by the files of platform/msg. Internal.
//
// Lock order: socket watcher lock, then the window table lock, then a queue's
// lock. Window procedures, drop hooks and timer procedures run without any of
// them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/msg/msg_types.h"
#include "platform/msg/msg_wake.h"
#include "platform/msg/msg_window.h"

struct MsgQueue;

// A posted message. tag (NewMessageTag) names the poster of a tagged post or
// the socket selection that posted a readiness notification, 0 for any other
// message, so that the poster can take back what is not yet retrieved.
struct MsgPosted {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  uint64_t tag;
};

// A message sent from another thread: lives on the sender's stack until done
// is set under the sender's queue lock.
struct MsgSent {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result;
  bool handled;
  bool done;
  std::shared_ptr<MsgQueue> sender;
};

struct MsgTimer {
  HWND hwnd;
  UINT_PTR id;
  TIMERPROC proc;
  uint64_t period;  // nanoseconds
  uint64_t due;     // process clock
  DWORD serial;     // MSG.lPrivate of its WM_TIMER
};

struct MsgQueue {
  DWORD threadId = 0;
  MsgWake wake;

  // Under lock.
  std::mutex lock;
  bool alive = true;
  std::deque<MsgPosted> posted;
  std::deque<MsgSent *> sent;
  bool quitPending = false;
  int quitCode = 0;

  // Owner thread only.
  std::vector<MsgTimer> timers;
  DWORD nextTimerSerial = 1;
  MSGDROPPROC threadDropHook = nullptr;
};

struct MsgWindow {
  HWND handle = nullptr;
  std::shared_ptr<MsgQueue> queue;
  WNDPROC proc = nullptr;
  HWND parent = nullptr;
  DWORD style = 0;
  ATOM classAtom = 0;
  // Owner thread only.
  MSGDROPPROC dropHook = nullptr;
  bool destroying = false;
  // Under the queue's lock.
  bool alive = true;
};

// A name folded for comparisons without case (ASCII letters).
std::u16string MsgFoldName(LPCWSTR name);

// Hands the answer to a waiting sender and wakes it; sent is not touched
// afterwards (the sender may return at once).
void MsgSent_Complete(MsgSent *sent, LRESULT result, bool handled);

// The calling thread's queue, made on first use; null (with GetLastError)
// when its descriptors cannot be made.
MsgQueue *MsgQueue_Current();
// The queue of a thread, if it has one and it has not ended.
std::shared_ptr<MsgQueue> MsgQueue_OfThread(DWORD threadId);
std::shared_ptr<MsgQueue> MsgQueue_CurrentShared();

// Appends under the queue's lock and wakes the queue; false when the window
// is gone or its thread has ended.
bool MsgQueue_PostToWindow(const std::shared_ptr<MsgWindow> &window, UINT message, WPARAM wParam,
                           LPARAM lParam, uint64_t tag);
// Takes back the queued messages of a selection (they carry no payload).
void MsgQueue_TakeBackTagged(const std::shared_ptr<MsgWindow> &window, uint64_t tag);

// Window table.
std::shared_ptr<MsgWindow> MsgWindow_Find(HWND hwnd);
// Every live window without WS_CHILD.
std::vector<std::shared_ptr<MsgWindow>> MsgWindow_TopLevel();
// Windows of one thread, for the clean-up at its end.
std::vector<std::shared_ptr<MsgWindow>> MsgWindow_OfThread(DWORD threadId);
// The live children of a window, in table order.
std::vector<std::shared_ptr<MsgWindow>> MsgWindow_ChildrenOf(HWND parent);
// Destroys a window at the end of its thread: no messages to its procedure.
void MsgWindow_DestroyAtThreadEnd(const std::shared_ptr<MsgWindow> &window);

// Timers; owner thread only. The filter is that of GetMessageW.
void MsgTimer_KillWindowTimers(MsgQueue *queue, HWND hwnd);
// The earliest due timer that passes the filter, as its WM_TIMER; with remove
// its next due time is set (one message however late it is).
bool MsgTimer_TakeDue(MsgQueue *queue, HWND hwnd, UINT filterMin, UINT filterMax, bool remove, MSG *msg);
// The earliest due time of a timer that passes the filter, kSyncForever for none.
uint64_t MsgTimer_NextDeadline(MsgQueue *queue, HWND hwnd, UINT filterMin, UINT filterMax);
// Whether the WM_TIMER of that serial may still be delivered.
bool MsgTimer_IsLive(MsgQueue *queue, HWND hwnd, UINT_PTR id, DWORD serial);
// Arms the queue's wake for its next timer and signals it when something is
// still pending. Owner thread, after any drain of the wake.
void MsgQueue_Rearm(MsgQueue *queue);

// Socket selections that post to a window that is being destroyed.
void MsgSocket_ForgetWindow(HWND hwnd);
// Has the watcher thread call MsgBroadcast_Receive whenever fd is readable.
bool MsgSocket_WatchBroadcast(int fd);

// Reads the datagrams waiting on the process's broadcast socket and posts
// them. Called on the watcher thread.
void MsgBroadcast_Receive(int fd);
// Broadcasts a registered message (PostMessageW with HWND_BROADCAST).
BOOL MsgBroadcast_Post(UINT message, WPARAM wParam, LPARAM lParam);

// The per-user folder of the broadcast sockets and the named mutexes, made
// on first use: $XDG_RUNTIME_DIR/wendock, or wendock-runtime in the user's
// cache folder when XDG_RUNTIME_DIR is unset (a fixed name, so that every
// process of the user finds the same folder, in a folder only the user can
// write, so that nobody else can make it first). Refused (false,
// GetLastError ERROR_ACCESS_DENIED, MsgRuntimeDirProblem says why) unless it
// is a folder of this user that nobody else can enter.
bool MsgRuntimeDir(std::string *path);

// Global atoms: the text of an atom, false for none; and adding one that
// arrived with a broadcast.
bool MsgAtom_Text(ATOM atom, std::u16string *text);
ATOM MsgAtom_Add(const std::u16string &text);
// The message number registered under a name, 0 when none is.
UINT MsgRegistered_Find(const std::u16string &name);
// The name of a registered message, false when the number is not one.
bool MsgRegistered_Name(UINT message, std::u16string *name);
