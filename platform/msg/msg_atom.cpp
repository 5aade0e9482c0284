/*
 * Keeps atoms in a vector whose index gives the atom number, guarded by one lock. Adding scans for
 * the case-folded text and raises its count, or fills a free slot; deleting lowers the count and
 * empties the slot at 0. Slots are never removed, so the numbers of other atoms do not move.
 */
#include "platform/msg/msg_atom.h"

#include <algorithm>
#include <new>

#include "platform/msg/msg_internal.h"

namespace {

constexpr ATOM kFirstAtom = 0xC000;
constexpr size_t kMaxAtomText = 255;

struct Entry {
  std::u16string text;
  std::u16string folded;  // empty while the slot is free
  uint32_t count;
};

struct AtomTable {
  std::mutex lock;
  std::vector<Entry> entries;  // index = atom - kFirstAtom
};

// Never destroyed: other threads may still use atoms while the process ends.
AtomTable &Atoms() {
  // The first call makes the table; initialisation of a local static is thread-safe.
  static AtomTable *table = new AtomTable;
  return *table;
}

// Lock held.
Entry *EntryOf(AtomTable &table, ATOM atom) {
  // The entry pointer is good only under the lock, since adding an atom can reallocate the vector.
  if (atom < kFirstAtom || static_cast<size_t>(atom - kFirstAtom) >= table.entries.size()) return nullptr;
  Entry &entry = table.entries[atom - kFirstAtom];
  return entry.folded.empty() ? nullptr : &entry;
}

}  // namespace

ATOM MsgAtom_Add(const std::u16string &text) {
  if (text.empty() || text.size() > kMaxAtomText) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  try {
    std::u16string folded = MsgFoldName(text.c_str());
    AtomTable &table = Atoms();
    std::lock_guard guard(table.lock);
    // The vector's size stands for "no free slot found". With five entries and slot 2 free, it
    // becomes 2 and the new atom is 0xC002.
    size_t free = table.entries.size();
    for (size_t i = 0; i < table.entries.size(); i++) {
      Entry &entry = table.entries[i];
      if (entry.folded == folded) {
        // The text keeps the case it was first added with.
        entry.count++;
        return static_cast<ATOM>(kFirstAtom + i);
      }
      // The scan goes on past a free slot, because the same text may sit further along.
      if (entry.folded.empty() && free == table.entries.size()) free = i;
    }
    if (free == table.entries.size()) {
      // 0x4000 slots at most: the last index, 0x3FFF, gives atom 0xFFFF.
      if (free >= 0x10000 - kFirstAtom) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
      }
      table.entries.emplace_back();
    }
    // If copying the text throws, the slot still has an empty folded name and so stays free.
    table.entries[free] = Entry{text, std::move(folded), 1};
    return static_cast<ATOM>(kFirstAtom + free);
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

bool MsgAtom_Text(ATOM atom, std::u16string *text) {
  AtomTable &table = Atoms();
  std::lock_guard guard(table.lock);
  Entry *entry = EntryOf(table, atom);
  if (!entry) return false;
  try {
    *text = entry->text;
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

ATOM GlobalAddAtomW(LPCWSTR text) {
  if (!text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t length = 0;
  while (length <= kMaxAtomText && text[length]) length++;
  // The scan stops at 256 units, so an over-long text is refused without being read to its end.
  if (length > kMaxAtomText) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  try {
    return MsgAtom_Add(std::u16string(text, length));
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

ATOM GlobalDeleteAtom(ATOM atom) {
  AtomTable &table = Atoms();
  std::lock_guard guard(table.lock);
  Entry *entry = EntryOf(table, atom);
  if (!entry) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return atom;
  }
  if (--entry->count == 0) {
    // An empty folded name marks the slot free for the next new text.
    entry->text.clear();
    entry->folded.clear();
  }
  return 0;
}

UINT GlobalGetAtomNameW(ATOM atom, WCHAR *buffer, int size) {
  if (!buffer || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  AtomTable &table = Atoms();
  std::lock_guard guard(table.lock);
  Entry *entry = EntryOf(table, atom);
  if (!entry) {
    buffer[0] = 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Leaves room for the NUL: "Hello" with size 4 gives "Hel" and returns 3.
  size_t count = std::min(entry->text.size(), static_cast<size_t>(size - 1));
  entry->text.copy(buffer, count);
  buffer[count] = 0;
  return static_cast<UINT>(count);
}
