/*
 * Keeps one message queue per thread and carries messages between threads through it. A post
 * appends a copy under the queue's lock and signals its wake object; a send to another thread
 * queues a pointer to a record on the sender's stack and blocks until MsgSent_Complete marks it
 * done. Retrieval drains the wake object, delivers sent messages, takes a message and then calls
 * MsgQueue_Rearm to signal again for whatever is left. The lock guards the posted and sent lists,
 * the quit state and the alive flag, and is released before window procedures and callbacks run.
 */
#include "platform/msg/msg_queue.h"

#include <atomic>
#include <map>
#include <new>
#include <vector>

#include "platform/msg/msg_internal.h"
#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_thread.h"

namespace {

// The lock covers the map only; the contents of a queue have their own lock. Lookups hand out
// shared pointers, so a queue outlives its map entry while another thread still uses it.
struct Registry {
  std::mutex lock;
  std::map<DWORD, std::shared_ptr<MsgQueue>> queues;
};

// Never destroyed: threads that outlive main may still post.
Registry &Queues() {
  static Registry *registry = new Registry;
  return *registry;
}

void EndQueue(const std::shared_ptr<MsgQueue> &queue);

// Ends the thread's queue when the thread ends.
struct QueueHolder {
  std::shared_ptr<MsgQueue> queue;
  ~QueueHolder() {
    if (queue) EndQueue(queue);
  }
};

thread_local QueueHolder tHolder;

// The order matters. Windows go first, while the queue is still registered; then the map entry
// goes, so that new lookups fail; then alive is cleared for threads that already hold a pointer to
// the queue. Whatever was queued until that moment is in the two local lists, and nothing can be
// added later.
void EndQueue(const std::shared_ptr<MsgQueue> &queue) {
  for (const std::shared_ptr<MsgWindow> &window : MsgWindow_OfThread(queue->threadId)) {
    MsgWindow_DestroyAtThreadEnd(window);
  }
  {
    std::lock_guard guard(Queues().lock);
    Queues().queues.erase(queue->threadId);
  }
  std::deque<MsgPosted> dropped;
  std::deque<MsgSent *> failed;
  {
    std::lock_guard guard(queue->lock);
    queue->alive = false;
    dropped.swap(queue->posted);
    failed.swap(queue->sent);
  }
  queue->timers.clear();
  queue->wake.ArmDeadline(kSyncForever);
  // Each of these senders is blocked in SendMessageW and would wait forever without an answer.
  // This runs after the queue's lock is released, because completing takes the lock of the
  // sender's queue.
  for (MsgSent *sent : failed) MsgSent_Complete(sent, 0, false);
  if (!queue->threadDropHook) return;
  for (const MsgPosted &message : dropped) {
    queue->threadDropHook(message.hwnd, message.message, message.wParam, message.lParam);
  }
}

bool Passes(HWND messageHwnd, UINT message, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (hwnd && messageHwnd != hwnd) return false;
  // Only 0 and 0 together mean no filter. With a minimum of 5 and a maximum of 0 nothing passes.
  return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

bool PostToQueue(MsgQueue &queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, uint64_t tag,
                 const bool *windowAlive) {
  {
    std::lock_guard guard(queue.lock);
    // Both flags are read under the queue's lock, the one EndQueue takes to clear alive. A post
    // therefore either lands before the lists are emptied or is refused. windowAlive is null for
    // thread messages, which have no window to check.
    if (!queue.alive || (windowAlive && !*windowAlive)) return false;
    try {
      queue.posted.push_back({hwnd, message, wParam, lParam, GetTickCount(), tag});
    } catch (const std::bad_alloc &) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
  }
  queue.wake.Signal();
  return true;
}

// Removes the queued messages of tag (of one window, or of any with hwnd
// null) and gives them back in queue order.
std::vector<MsgPosted> TakeTagged(MsgQueue &queue, HWND hwnd, uint64_t tag) {
  std::vector<MsgPosted> taken;
  std::lock_guard guard(queue.lock);
  for (auto it = queue.posted.begin(); it != queue.posted.end();) {
    if (it->tag != tag || (hwnd && it->hwnd != hwnd)) {
      ++it;
      continue;
    }
    // Copied before it is erased, so a push_back that throws leaves this message in the queue.
    taken.push_back(*it);
    it = queue.posted.erase(it);
  }
  return taken;
}

// Runs the messages other threads sent to this one.
void DeliverSent(MsgQueue &queue) {
  for (;;) {
    MsgSent *sent;
    {
      std::lock_guard guard(queue.lock);
      if (queue.sent.empty()) return;
      sent = queue.sent.front();
      // Taken off the list before its procedure runs. The procedure may send or retrieve messages
      // and so enter this function again, which must then go on with the next message and not
      // repeat this one. For the same reason the lock is not held during the call.
      queue.sent.pop_front();
    }
    std::shared_ptr<MsgWindow> window = MsgWindow_Find(sent->hwnd);
    if (!window) {
      MsgSent_Complete(sent, 0, false);
      continue;
    }
    LRESULT result = window->proc(sent->hwnd, sent->message, sent->wParam, sent->lParam);
    MsgSent_Complete(sent, result, true);
  }
}

// Both callers hold the queue's lock. Without remove the flag stays set, so the next retrieval
// finds WM_QUIT again.
bool TakeQuit(MsgQueue &queue, MSG *msg, bool remove) {
  if (!queue.quitPending) return false;
  *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, GetTickCount(), {0, 0}, 0};
  if (remove) queue.quitPending = false;
  return true;
}

// One message in the order of msg_queue.h, after delivering sent messages.
bool Retrieve(MsgQueue &queue, MSG *msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove) {
  DeliverSent(queue);
  {
    std::lock_guard guard(queue.lock);
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
      // A message that does not pass is left in its place, so a filtered retrieval does not change
      // the order of the rest.
      if (!Passes(it->hwnd, it->message, hwnd, filterMin, filterMax)) continue;
      *msg = MSG{it->hwnd, it->message, it->wParam, it->lParam, it->time, {0, 0}, 0};
      if (remove) queue.posted.erase(it);
      return true;
    }
    if (TakeQuit(queue, msg, remove)) return true;
  }
  return MsgTimer_TakeDue(&queue, hwnd, filterMin, filterMax, remove, msg);
}

// FALSE (with the error set) for a filter window that is not this thread's.
bool FilterWindowOk(HWND hwnd) {
  if (!hwnd) return true;
  std::shared_ptr<MsgWindow> window = MsgWindow_Find(hwnd);
  if (!window || window->queue->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return true;
}

}  // namespace

MsgQueue *MsgQueue_Current() {
  if (tHolder.queue) return tHolder.queue.get();
  std::shared_ptr<MsgQueue> queue;
  try {
    queue = std::make_shared<MsgQueue>();
    queue->threadId = GetCurrentThreadId();
    if (!queue->wake.Open()) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    std::lock_guard guard(Queues().lock);
    Queues().queues[queue->threadId] = queue;
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Stored last, once the queue is open and registered. A failure above leaves the thread without
  // a queue, and its next call tries again. From here on the holder's destructor ends the queue
  // together with the thread.
  tHolder.queue = std::move(queue);
  return tHolder.queue.get();
}

std::shared_ptr<MsgQueue> MsgQueue_CurrentShared() {
  if (!MsgQueue_Current()) return nullptr;
  return tHolder.queue;
}

std::shared_ptr<MsgQueue> MsgQueue_OfThread(DWORD threadId) {
  std::lock_guard guard(Queues().lock);
  auto found = Queues().queues.find(threadId);
  return found == Queues().queues.end() ? nullptr : found->second;
}

bool MsgQueue_PostToWindow(const std::shared_ptr<MsgWindow> &window, UINT message, WPARAM wParam,
                           LPARAM lParam, uint64_t tag) {
  return PostToQueue(*window->queue, window->handle, message, wParam, lParam, tag, &window->alive);
}

void MsgQueue_TakeBackTagged(const std::shared_ptr<MsgWindow> &window, uint64_t tag) {
  TakeTagged(*window->queue, window->handle, tag);
}

uint64_t NewMessageTag() {
  // Starts at 1 because untagged posts carry 0.
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1);
}

BOOL PostMessageTagged(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, uint64_t tag) {
  // A broadcast is turned into a null window here, so it takes the same refusal as a destroyed
  // one.
  std::shared_ptr<MsgWindow> window = hwnd != HWND_BROADCAST ? MsgWindow_Find(hwnd) : nullptr;
  if (!window || !MsgQueue_PostToWindow(window, message, wParam, lParam, tag)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

void TakeBackTaggedMessages(uint64_t tag, MSGDROPPROC taken) {
  // The queues are copied out so that the registry lock is free again before any queue is searched
  // or the callback runs. The shared pointers keep a queue valid even if its thread ends
  // meanwhile.
  std::vector<std::shared_ptr<MsgQueue>> queues;
  {
    std::lock_guard guard(Queues().lock);
    for (const auto &entry : Queues().queues) queues.push_back(entry.second);
  }
  for (const std::shared_ptr<MsgQueue> &queue : queues) {
    for (const MsgPosted &message : TakeTagged(*queue, nullptr, tag)) {
      if (taken) taken(message.hwnd, message.message, message.wParam, message.lParam);
    }
  }
}

// Draining clears the signal for everything at once, though messages may remain: peeked without
// removal, outside the filter, or past the budget. Signalling again keeps the wake descriptor
// readable for them. The deadline is computed anew without a filter, because GetMessageW may have
// armed one for its own filter only.
void MsgQueue_Rearm(MsgQueue *queue) {
  queue->wake.ArmDeadline(MsgTimer_NextDeadline(queue, nullptr, 0, 0));
  bool pending;
  {
    std::lock_guard guard(queue->lock);
    pending = !queue->posted.empty() || !queue->sent.empty() || queue->quitPending;
  }
  if (pending) queue->wake.Signal();
}

void MsgSent_Complete(MsgSent *sent, LRESULT result, bool handled) {
  // Copied before done is set. From then on the sender may return from SendMessageW, and the
  // record on its stack is gone; the local pointer keeps the queue valid for the lock and the
  // signal.
  std::shared_ptr<MsgQueue> sender = sent->sender;
  {
    std::lock_guard guard(sender->lock);
    sent->result = result;
    sent->handled = handled;
    sent->done = true;
  }
  sender->wake.Signal();
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) return MsgBroadcast_Post(message, wParam, lParam);
  if (!hwnd) {
    MsgQueue *queue = MsgQueue_Current();
    return queue && PostToQueue(*queue, nullptr, message, wParam, lParam, 0, nullptr) ? TRUE : FALSE;
  }
  std::shared_ptr<MsgWindow> window = MsgWindow_Find(hwnd);
  if (!window || !MsgQueue_PostToWindow(window, message, wParam, lParam, 0)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<MsgQueue> queue = MsgQueue_OfThread(threadId);
  if (!queue || !PostToQueue(*queue, nullptr, message, wParam, lParam, 0, nullptr)) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  MsgQueue *queue = MsgQueue_Current();
  if (!queue) return;
  {
    std::lock_guard guard(queue->lock);
    // Quit is a flag and not a queued message, so a second call before retrieval just replaces the
    // exit code.
    queue->quitPending = true;
    queue->quitCode = exitCode;
  }
  queue->wake.Signal();
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<MsgWindow> window = MsgWindow_Find(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (window->queue->threadId == GetCurrentThreadId()) return window->proc(hwnd, message, wParam, lParam);
  std::shared_ptr<MsgQueue> self = MsgQueue_CurrentShared();
  if (!self) return 0;
  // The target holds a bare pointer to this record, so once it is queued this function must not
  // return before done is set.
  MsgSent sent{hwnd, message, wParam, lParam, 0, false, false, self};
  MsgQueue &target = *window->queue;
  {
    std::lock_guard guard(target.lock);
    bool queued = false;
    if (target.alive && window->alive) {
      try {
        target.sent.push_back(&sent);
        queued = true;
      } catch (const std::bad_alloc &) {
      }
    }
    if (!queued) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  target.wake.Signal();
  for (;;) {
    // Drain comes before the checks. An answer or a message that arrives after them signals again
    // and ends the Wait; draining after the checks could swallow that signal and leave the thread
    // asleep.
    self->wake.Drain();
    DeliverSent(*self);
    {
      std::lock_guard guard(self->lock);
      if (sent.done) break;
    }
    self->wake.Wait();
  }
  // The drains above may have consumed signals for posted messages, which this loop does not
  // handle.
  MsgQueue_Rearm(self.get());
  // Tells a message that never ran from a procedure that returned 0.
  if (!sent.handled) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return sent.result;
}

BOOL GetMessageW(MSG *msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  MsgQueue *queue = MsgQueue_Current();
  if (!queue) return -1;
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!FilterWindowOk(hwnd)) return -1;
  for (;;) {
    queue->wake.Drain();
    if (Retrieve(*queue, msg, hwnd, filterMin, filterMax, true)) break;
    // Uses the caller's filter, so that a due timer the filter excludes does not wake the loop
    // again and again with nothing to return.
    queue->wake.ArmDeadline(MsgTimer_NextDeadline(queue, hwnd, filterMin, filterMax));
    queue->wake.Wait();
  }
  MsgQueue_Rearm(queue);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(MSG *msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  MsgQueue *queue = MsgQueue_Current();
  if (!queue) return FALSE;
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!FilterWindowOk(hwnd)) return FALSE;
  queue->wake.Drain();
  bool found = Retrieve(*queue, msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0);
  MsgQueue_Rearm(queue);
  return found ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG *msg) {
  if (!msg) return 0;
  // Retrieve gives posted messages an lPrivate of 0. A WM_TIMER that somebody posted therefore
  // skips the live check, and its lParam is not called as a function.
  if (msg->message == WM_TIMER && msg->lPrivate != 0) {
    MsgQueue *queue = MsgQueue_Current();
    if (!queue || !MsgTimer_IsLive(queue, msg->hwnd, msg->wParam, msg->lPrivate)) return 0;
    if (msg->lParam) {
      reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
      return 0;
    }
  }
  if (!msg->hwnd) return 0;
  std::shared_ptr<MsgWindow> window = MsgWindow_Find(msg->hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (window->queue->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return window->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

int GetMessageWakeFd() {
  MsgQueue *queue = MsgQueue_Current();
  return queue ? queue->wake.Fd() : -1;
}

BOOL ProcessPendingMessages(int *exitCode) {
  MsgQueue *queue = MsgQueue_Current();
  if (!queue) return TRUE;
  queue->wake.Drain();
  DeliverSent(*queue);
  size_t budget;
  {
    std::lock_guard guard(queue->lock);
    // Fixes the amount of work up front. With 3 messages queued and a procedure that posts a
    // fourth, 3 are delivered and the fourth waits for the next call, so messages that post
    // themselves again cannot keep the caller's event loop from running.
    budget = queue->posted.size();
  }
  for (; budget > 0; budget--) {
    MSG msg;
    {
      std::lock_guard guard(queue->lock);
      // A procedure may have run a nested loop that emptied the queue, so the budget can be larger
      // than what is left.
      if (queue->posted.empty()) break;
      const MsgPosted &front = queue->posted.front();
      // front refers into the queue, so it is copied before pop_front destroys it.
      msg = MSG{front.hwnd, front.message, front.wParam, front.lParam, front.time, {0, 0}, 0};
      queue->posted.pop_front();
    }
    DispatchMessageW(&msg);
    DeliverSent(*queue);
  }
  bool quit = false;
  bool idle;
  {
    std::lock_guard guard(queue->lock);
    MSG msg;
    // Quit and timers get their turn only when no posted message is left. If some arrived during
    // the loop, both wait for a later call.
    idle = queue->posted.empty();
    if (idle && TakeQuit(*queue, &msg, true)) {
      quit = true;
      if (exitCode) *exitCode = static_cast<int>(msg.wParam);
    }
  }
  if (idle && !quit) {
    // Each timer at most once per call, even while another thread advances
    // the clock.
    for (size_t timers = queue->timers.size(); timers > 0; timers--) {
      MSG msg;
      if (!MsgTimer_TakeDue(queue, nullptr, 0, 0, true, &msg)) break;
      DispatchMessageW(&msg);
    }
  }
  MsgQueue_Rearm(queue);
  return quit ? FALSE : TRUE;
}
