/*
 * Keeps the process-wide table of window classes and windows, and runs a window's life from
 * creation to removal. A class is found by name or atom, and a window by a handle made of slot and
 * generation, all under the table's one lock. CreateWindowExW enters the window in the table
 * before its procedure first runs. DestroyWindow and the thread-end path both finish in Finish,
 * which cuts the window off from sockets, table, queue and timers. Procedures and drop hooks are
 * called with no table or queue lock held here, so they may call back into these functions.
 */
#include "platform/msg/msg_window.h"

#include <unistd.h>

#include <new>

#include "platform/msg/msg_internal.h"
#include "platform/sync/sync_thread.h"

static_assert(sizeof(void *) == 8, "window handles hold a 32-bit generation and a 32-bit slot");

namespace {

// The windows count blocks unregistering, so an entry with an empty name has no windows left and
// can be reused.
struct WindowClass {
  std::u16string name;  // folded
  WNDPROC proc;
  ATOM atom;
  uint32_t windows;
};

// Generations start at 1, so no handle is null, not even that of slot 0.
struct Slot {
  uint32_t generation = 1;
  std::shared_ptr<MsgWindow> window;
};

// The lock guards all three vectors. A WindowClass pointer is good only while it is held, since a
// registration may move the entries.
struct WindowTable {
  std::mutex lock;
  std::vector<WindowClass> classes;  // index = atom - kFirstClassAtom; empty name once unregistered
  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
};

constexpr ATOM kFirstClassAtom = 0xC000;
constexpr size_t kMaxClassName = 256;

// Never destroyed: threads that outlive main may still post.
WindowTable &Table() {
  static WindowTable *table = new WindowTable;
  return *table;
}

// Slot 3 in generation 1 gives 0x0000000100000003.
HWND MakeHandle(uint32_t slot, uint32_t generation) {
  return reinterpret_cast<HWND>((uintptr_t{generation} << 32) | slot);
}

// A class by name or, for a value below 0x10000, by atom. Lock held.
WindowClass *FindClassLocked(WindowTable &table, LPCWSTR className) {
  auto value = reinterpret_cast<uintptr_t>(className);
  if (value < 0x10000) {
    // Atom 0xC002 is entry 2. An entry that was unregistered still has its place, so its empty
    // name must be checked too.
    if (value < kFirstClassAtom || value - kFirstClassAtom >= table.classes.size()) return nullptr;
    WindowClass &found = table.classes[value - kFirstClassAtom];
    return found.name.empty() ? nullptr : &found;
  }
  std::u16string name = MsgFoldName(className);
  for (WindowClass &candidate : table.classes) {
    if (!candidate.name.empty() && candidate.name == name) return &candidate;
  }
  return nullptr;
}

// Takes the window out of the table (its handle becomes invalid) and out of its
// queue; gives back what was queued for it.
void Unregister(const std::shared_ptr<MsgWindow> &window, std::deque<MsgPosted> &dropped,
                std::vector<MsgSent *> &failed) {
  WindowTable &table = Table();
  {
    std::lock_guard guard(table.lock);
    auto value = reinterpret_cast<uintptr_t>(window->handle);
    auto index = static_cast<uint32_t>(value);
    Slot &slot = table.slots[index];
    slot.window.reset();
    // The new generation is what makes old copies of the handle fail in MsgWindow_Find. It wraps
    // to 1, skipping 0, which is never valid.
    slot.generation = slot.generation == UINT32_MAX ? 1 : slot.generation + 1;
    table.freeSlots.push_back(index);
    table.classes[window->classAtom - kFirstClassAtom].windows--;
  }
  // The table lock is released by now, so the two locks are never held together here.
  MsgQueue &queue = *window->queue;
  std::lock_guard guard(queue.lock);
  // Cleared under the same lock as the sweep below: a message queued earlier is swept, and whoever
  // takes the lock later can see that the window is gone.
  window->alive = false;
  for (auto it = queue.posted.begin(); it != queue.posted.end();) {
    if (it->hwnd == window->handle) {
      dropped.push_back(*it);
      it = queue.posted.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = queue.sent.begin(); it != queue.sent.end();) {
    if ((*it)->hwnd == window->handle) {
      failed.push_back(*it);
      it = queue.sent.erase(it);
    } else {
      ++it;
    }
  }
}

// Socket selections end first, so that they stop posting before the queue is swept. Unregister
// only collects the messages under its locks; waiting senders are failed and the hook is called
// after those are released. The caller's shared_ptr keeps the window usable after it has left the
// table.
void Finish(const std::shared_ptr<MsgWindow> &window) {
  MsgSocket_ForgetWindow(window->handle);
  std::deque<MsgPosted> dropped;
  std::vector<MsgSent *> failed;
  Unregister(window, dropped, failed);
  MsgTimer_KillWindowTimers(window->queue.get(), window->handle);
  for (MsgSent *sent : failed) MsgSent_Complete(sent, 0, false);
  if (!window->dropHook) return;
  for (const MsgPosted &message : dropped) {
    window->dropHook(message.hwnd, message.message, message.wParam, message.lParam);
  }
}

}  // namespace

// Folds A to Z only: "MyWnd" becomes "mywnd", while letters outside ASCII must match exactly.
std::u16string MsgFoldName(LPCWSTR name) {
  std::u16string folded;
  for (; *name; name++) {
    char16_t c = *name;
    folded.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c);
  }
  return folded;
}

// The shared_ptr keeps the object alive after the lock is released, even if the window is
// destroyed meanwhile. Generation 0 rejects null and also HWND_BROADCAST (0xFFFF), whose upper
// half is 0.
std::shared_ptr<MsgWindow> MsgWindow_Find(HWND hwnd) {
  auto value = reinterpret_cast<uintptr_t>(hwnd);
  auto index = static_cast<uint32_t>(value);
  auto generation = static_cast<uint32_t>(value >> 32);
  WindowTable &table = Table();
  std::lock_guard guard(table.lock);
  if (generation == 0 || index >= table.slots.size()) return nullptr;
  const Slot &slot = table.slots[index];
  if (slot.generation != generation) return nullptr;
  return slot.window;
}

// A snapshot: a window in it may be destroyed before the caller gets to it. The same holds for the
// two functions below.
std::vector<std::shared_ptr<MsgWindow>> MsgWindow_TopLevel() {
  std::vector<std::shared_ptr<MsgWindow>> windows;
  WindowTable &table = Table();
  std::lock_guard guard(table.lock);
  for (const Slot &slot : table.slots) {
    if (slot.window && !(slot.window->style & WS_CHILD)) windows.push_back(slot.window);
  }
  return windows;
}

std::vector<std::shared_ptr<MsgWindow>> MsgWindow_OfThread(DWORD threadId) {
  std::vector<std::shared_ptr<MsgWindow>> windows;
  WindowTable &table = Table();
  std::lock_guard guard(table.lock);
  for (const Slot &slot : table.slots) {
    if (slot.window && slot.window->queue->threadId == threadId) windows.push_back(slot.window);
  }
  return windows;
}

// Direct children only; DestroyWindow reaches deeper levels by calling itself.
std::vector<std::shared_ptr<MsgWindow>> MsgWindow_ChildrenOf(HWND parent) {
  std::vector<std::shared_ptr<MsgWindow>> children;
  WindowTable &table = Table();
  std::lock_guard guard(table.lock);
  for (const Slot &slot : table.slots) {
    if (slot.window && slot.window->parent == parent) children.push_back(slot.window);
  }
  return children;
}

void MsgWindow_DestroyAtThreadEnd(const std::shared_ptr<MsgWindow> &window) {
  // Skips a window whose destruction has already begun, so Finish runs once per window.
  if (window->destroying) return;
  window->destroying = true;
  Finish(window);
}

ATOM RegisterClassExW(const WNDCLASSEXW *windowClass) {
  // A value below 0x10000 is an atom, not a string, and must not be read as a name.
  if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
      reinterpret_cast<uintptr_t>(windowClass->lpszClassName) < 0x10000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string name = MsgFoldName(windowClass->lpszClassName);
  if (name.empty() || name.size() > kMaxClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WindowTable &table = Table();
  std::lock_guard guard(table.lock);
  if (FindClassLocked(table, windowClass->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  // A freed entry is reused with its old atom, which keeps index = atom - kFirstClassAtom true.
  for (size_t i = 0; i < table.classes.size(); i++) {
    if (table.classes[i].name.empty() && table.classes[i].windows == 0) {
      table.classes[i] = {std::move(name), windowClass->lpfnWndProc, table.classes[i].atom, 0};
      return table.classes[i].atom;
    }
  }
  // Atoms run from 0xC000 to 0xFFFF, so there is room for 0x4000 (16384) entries; one more would
  // not fit in 16 bits.
  if (table.classes.size() >= 0x10000 - kFirstClassAtom) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  try {
    auto atom = static_cast<ATOM>(kFirstClassAtom + table.classes.size());
    table.classes.push_back({std::move(name), windowClass->lpfnWndProc, atom, 0});
    return atom;
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

BOOL UnregisterClassW(LPCWSTR className, void *) {
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WindowTable &table = Table();
  std::lock_guard guard(table.lock);
  WindowClass *found = FindClassLocked(table, className);
  if (!found) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (found->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  // The entry is emptied, not erased, because erasing would shift the later ones away from their
  // atoms.
  found->name.clear();
  return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int32_t x, int32_t y,
                     int32_t width, int32_t height, HWND parent, void *menu, void *instance,
                     void *parameter) {
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<MsgQueue> queue = MsgQueue_CurrentShared();
  if (!queue) return nullptr;
  // Checked before the table lock is taken below, as MsgWindow_Find takes the same non-recursive
  // mutex.
  if (parent && !MsgWindow_Find(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::shared_ptr<MsgWindow> window;
  try {
    window = std::make_shared<MsgWindow>();
    window->queue = queue;
    window->parent = parent;
    window->style = style;
    WindowTable &table = Table();
    std::lock_guard guard(table.lock);
    WindowClass *windowClass = FindClassLocked(table, className);
    if (!windowClass) {
      SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
      return nullptr;
    }
    uint32_t index;
    if (!table.freeSlots.empty()) {
      // The index is only read here and stays in the free list until nothing can fail any more. A
      // new slot passes through the list too, so one pop serves both cases.
      index = table.freeSlots.back();
    } else {
      if (table.slots.size() >= UINT32_MAX) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      table.slots.emplace_back();
      index = static_cast<uint32_t>(table.slots.size() - 1);
      table.freeSlots.push_back(index);
    }
    // Nothing below throws.
    table.freeSlots.pop_back();
    window->proc = windowClass->proc;
    // Lets Unregister find the class again to lower its count.
    window->classAtom = windowClass->atom;
    window->handle = MakeHandle(index, table.slots[index].generation);
    table.slots[index].window = window;
    windowClass->windows++;
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The table lock is released by here and the handle already works, so the procedure may use it,
  // or create child windows, during WM_CREATE.
  CREATESTRUCTW create{
      parameter,  instance,  menu,   parent, height, width, y, x, static_cast<int32_t>(style),
      windowName, className, exStyle};
  HWND hwnd = window->handle;
  if (window->proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    // The procedure that refused still gets WM_DESTROY and WM_NCDESTROY. The error is set
    // afterwards because the calls made on the way may change it.
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  std::shared_ptr<MsgWindow> window = MsgWindow_Find(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (window->queue->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A procedure that calls DestroyWindow again from WM_DESTROY or WM_NCDESTROY ends up here, which
  // prevents endless recursion.
  if (window->destroying) return TRUE;
  window->destroying = true;
  window->proc(hwnd, WM_DESTROY, 0, 0);
  // The list is taken after WM_DESTROY, so children made or destroyed by that handler are
  // accounted for. One destroyed meanwhile by a sibling's handler just fails the lookup. Children
  // of other threads are left alone, since only their owner may destroy them.
  for (const std::shared_ptr<MsgWindow> &child : MsgWindow_ChildrenOf(hwnd)) {
    if (child->parent == hwnd && child->queue->threadId == window->queue->threadId) DestroyWindow(child->handle);
  }
  // The handle is still valid during this message; Finish invalidates it.
  window->proc(hwnd, WM_NCDESTROY, 0, 0);
  Finish(window);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  return MsgWindow_Find(hwnd) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD *processId) {
  std::shared_ptr<MsgWindow> window = MsgWindow_Find(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (processId) *processId = static_cast<DWORD>(getpid());
  return window->queue->threadId;
}

// 0 also lets creation go on, as only -1 from WM_CREATE stops it.
LRESULT DefWindowProcW(HWND, UINT, WPARAM, LPARAM) {
  return 0;
}

BOOL SetMessageDropHook(HWND hwnd, MSGDROPPROC hook) {
  if (!hwnd) {
    MsgQueue *queue = MsgQueue_Current();
    if (!queue) return FALSE;
    queue->threadDropHook = hook;
    return TRUE;
  }
  std::shared_ptr<MsgWindow> window = MsgWindow_Find(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (window->queue->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Finish reads the hook after WM_NCDESTROY, so one set in that handler still counts. A null hook
  // means queued messages are dropped silently.
  window->dropHook = hook;
  return TRUE;
}
