// The Windows resource calls and the record lookups, answered from the set
// linked into the program (res_linked.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/res/res.h"
#include "platform/res/res_linked.h"
#include "platform/sync/win_base.h"

namespace {

constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

char16_t FoldCase(char16_t c) {
  return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           return FoldCase(x) == FoldCase(y);
         });
}

// A type or resource name given as MAKEINTRESOURCEW or as text.
bool Matches(LPCWSTR wanted, const std::u16string &name, uint16_t id) {
  // An integer and a text never match each other: an integer wants a record with an empty name, a
  // text one whose name is not empty, so the id of a named record is ignored.
  if (IS_INTRESOURCE(wanted))
    return name.empty() && id == static_cast<uint16_t>(reinterpret_cast<uintptr_t>(wanted));
  return !name.empty() && SameNameIgnoringCase(wanted, name);
}

const res::LinkedResource *Handle(HRSRC resource) {
  return reinterpret_cast<const res::LinkedResource *>(resource);
}

// Binary search of a set's records sorted by id.
template <typename Record>
const Record *FindById(const std::vector<Record> &records, uint32_t id) {
  // The records must be sorted by ascending id. The search stops at the first id not below the
  // wanted one, so the equality test rejects gaps: with ids 134, 143 and 148, asking for 144 lands
  // on 148 and gives null.
  auto it = std::lower_bound(records.begin(), records.end(), id,
                             [](const Record &record, uint32_t wanted) { return record.id < wanted; });
  return (it != records.end() && it->id == id) ? &*it : nullptr;
}

const std::u16string *FindStringText(UINT id) {
  const auto &strings = res::LinkedResources().strings;
  auto it = std::lower_bound(strings.begin(), strings.end(), id,
                             [](const auto &entry, UINT wanted) { return entry.first < wanted; });
  return (it != strings.end() && it->first == id) ? &it->second : nullptr;
}

}  // namespace

HINSTANCE AfxGetResourceHandle() {
  // Only the address matters: a handle that is not null and stays the same on each call. The
  // lookups below ignore the module.
  static char module;
  return reinterpret_cast<HINSTANCE>(&module);
}

HRSRC FindResourceW(HMODULE, LPCWSTR name, LPCWSTR type) {
  if (!name || !type) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Lets a failed search tell an unknown type from an unknown name within a known type.
  bool typeSeen = false;
  for (const res::LinkedResource &resource : res::LinkedResources().resources) {
    if (!Matches(type, resource.typeName, resource.typeId)) continue;
    typeSeen = true;
    if (Matches(name, resource.name, resource.nameId)) {
      // The handle is the record's own address in the linked set, so nothing has to be released
      // and nothing may be written through it.
      return reinterpret_cast<HRSRC>(const_cast<res::LinkedResource *>(&resource));
    }
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return const_cast<uint8_t *>(Handle(resource)->bytes);
}

const void *LockResource(HGLOBAL loaded) {
  return loaded;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  return resource ? static_cast<DWORD>(Handle(resource)->size) : 0;
}

int32_t LoadStringW(HINSTANCE, UINT id, LPWSTR buffer, int32_t size) {
  const std::u16string *text = FindStringText(id);
  if (!text || !buffer || size < 0) {
    if (buffer && size > 0) buffer[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // With size 0 `buffer` is really the address of a pointer, which receives the stored text itself
  // instead of a copy; the caller must not change it.
  if (size == 0) {
    *reinterpret_cast<const WCHAR **>(buffer) = text->data();
    return static_cast<int32_t>(text->size());
  }
  // One unit is kept for the terminator: a text of 8 units and a size of 5 copy 4 units and return
  // 4.
  size_t units = std::min(text->size(), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text->data(), units * sizeof(WCHAR));
  buffer[units] = 0;
  return static_cast<int32_t>(units);
}

namespace res {

std::u16string LoadString(UINT id) {
  const std::u16string *text = FindStringText(id);
  return text ? *text : std::u16string();
}

const DialogTemplate *FindDialogTemplate(uint32_t id) {
  return FindById(LinkedResources().dialogs, id);
}

const MenuTemplate *FindMenuTemplate(uint32_t id) {
  return FindById(LinkedResources().menus, id);
}

const std::vector<Accelerator> *FindAcceleratorTable(uint32_t id) {
  const LinkedAcceleratorTable *table = FindById(LinkedResources().accelerators, id);
  return table ? &table->keys : nullptr;
}

std::vector<uint8_t> LoadIconPng(uint32_t id, int32_t size) {
  const LinkedIcon *nearest = nullptr;
  for (const LinkedIcon &icon : LinkedResources().icons) {
    if (icon.id != id) continue;
    // The strict comparison keeps the earlier record on a tie. For an icon held at 16, 32 and 48
    // in that order, 24 is 8 away from both 16 and 32 and picks 16. The picture is not scaled, so
    // its size may differ from the one asked for.
    if (!nearest || std::abs(icon.size - size) < std::abs(nearest->size - size)) nearest = &icon;
  }
  if (!nearest) return {};
  return std::vector<uint8_t>(nearest->bytes, nearest->bytes + nearest->length);
}

const VersionInfo &ProgramVersionInfo() {
  return LinkedResources().version;
}

}  // namespace res
