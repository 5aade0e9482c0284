// Enabling, showing and removing controls, and truncating the layout.
#include <algorithm>
#include <vector>

#include "app/layout/layout_manager.h"
#include "app/layout/layout_names.h"
#include "core/base/four_char_code.h"
#include "station/catalog/catalog_lookup.h"

using four_char_codes::C;

namespace {

constexpr int32_t kRowGap = 8;

}  // namespace

// Calls fn for the windows that make up one property: its control, its label and the extras its
// editor kind can have. Does nothing when the property isn't in the catalogue or has no control in
// this layout.
template <typename Fn>
void WDLayoutManager::ForEachInGroup(uint32_t code, Fn fn) {
  const PropertyDescriptor *descriptor = nullptr;
  if (Catalog_GetDescriptor(code, &descriptor) != 0 || FindAnyControlForCode(code) == nullptr) return;
  std::string name;
  GetControlNameForCode(code, &name);
  std::vector<std::string> members{name, name + kLabelSuffix};
  switch (descriptor->editorKind) {
    case EditorKind::SecretField:
      members.insert(members.end(), {name + kVerifyLabelSuffix, name + kVerifySuffix});
      break;
    case EditorKind::Duration: members.push_back(name + kTimeSuffix); break;
    case EditorKind::TableList:
      members.insert(members.end(), {name + kAddButtonSuffix, name + kRemoveButtonSuffix,
                                     name + kImportButtonSuffix, name + kEditButtonSuffix});
      break;
    default: break;
  }
  // This property is built from several controls, so its network control, that control's label and
  // the host text are named here.
  if (code == C("bsGD")) {
    std::string network = name + kIPv4NetworkSuffix;
    members.insert(members.end(),
                   {network, network + kLabelSuffix, name + kIPv4HostSuffix + kTextBlockSuffix});
  }
  for (const std::string &member : members) {
    // The list names what a property may have; members that this layout lacks are skipped.
    if (CWnd *window = FindControl(member)) fn(window);
  }
}

// Reaches the control and its label only; EnableProperty covers the whole group.
void WDLayoutManager::EnableControl(const std::string &name, bool enable) {
  CWnd *window = FindControl(name);
  if (window == nullptr) return;
  window->EnableWindow(enable);
  if (CWnd *label = FindCompanion(name, kLabelSuffix)) label->EnableWindow(enable);
}

void WDLayoutManager::EnableProperty(uint32_t code, bool enable) {
  ForEachInGroup(code, [enable](CWnd *window) { window->EnableWindow(enable); });
}

void WDLayoutManager::ShowProperty(uint32_t code, bool show) {
  ForEachInGroup(code, [show](CWnd *window) { window->ShowWindow(show ? SW_SHOW : SW_HIDE); });
}

void WDLayoutManager::HideProperty(uint32_t code, bool hide) {
  ShowProperty(code, !hide);
}

// The unit control isn't among the group's members, so EnableProperty alone would leave it
// unchanged.
void WDLayoutManager::EnablePropertyWithUnit(uint32_t code, bool enable) {
  EnableProperty(code, enable);
  if (CWnd *unit = FindCompanionForCode(code, kUnitSuffix)) unit->EnableWindow(enable);
}

void WDLayoutManager::RemoveControl(const std::string &name) {
  if (CWnd *window = FindControl(name)) RemoveWindow(window);
}

// Forgets the window under all its names and entries before deleting it. The parent is never
// removed. A window without an entry isn't deleted, so passing the same one twice does no harm.
void WDLayoutManager::RemoveWindow(CWnd *window) {
  if (window == parent_) return;
  std::erase_if(names_, [window](const auto &pair) { return pair.second == window; });
  auto removed =
      std::erase_if(registry_, [window](const LayoutEntry &entry) { return entry.window == window; });
  if (removed > 0) DeleteControl(window);
}

void WDLayoutManager::RemoveErrorArrow(const std::string &name) {
  RemoveControl(name + kErrorArrowSuffix);
}

void WDLayoutManager::RemoveErrorArrowForCode(uint32_t code) {
  std::string name;
  GetControlNameForCode(code, &name);
  RemoveErrorArrow(name);
}

// A window can have several entries, so each is collected once; otherwise it would be deleted
// twice.
void WDLayoutManager::DestroyAllControls() {
  DropSpares();
  std::vector<CWnd *> owned;
  for (const LayoutEntry &entry : registry_) {
    if (entry.window != parent_ && std::find(owned.begin(), owned.end(), entry.window) == owned.end()) {
      owned.push_back(entry.window);
    }
  }
  // The tables are emptied first, so that no lookup during the deletions can find a window that is
  // going away.
  names_.clear();
  registry_.clear();
  for (CWnd *window : owned) DeleteControl(window);
}

// Removes what was registered after the named control, relying on registry_ being in order of
// registration, and moves the cursor up to the freed place. An unknown name changes nothing.
void WDLayoutManager::TruncateLayout(const std::string &name, bool includeNamed) {
  CWnd *named = FindControl(name);
  auto start = std::find_if(registry_.begin(), registry_.end(), [&](const LayoutEntry &entry) {
    return entry.window == named && entry.name == name;
  });
  if (named == nullptr || start == registry_.end()) return;
  CRect rect = RectInParent(named);
  int32_t newY = includeNamed ? rect.top : rect.bottom + kRowGap;
  std::vector<CWnd *> doomed;
  for (auto it = start + 1; it != registry_.end(); ++it) {
    // Companions carry the control's name inside their own, so without includeNamed they stay, and
    // the cursor goes below the lowest of them.
    if (!includeNamed && it->name.find(name) != std::string::npos) {
      newY = std::max(newY, static_cast<int32_t>(RectInParent(it->window).bottom) + kRowGap);
    } else {
      doomed.push_back(it->window);
    }
  }
  if (includeNamed) doomed.push_back(named);
  // The windows were collected first because RemoveWindow erases from registry_, which would
  // invalidate the iterator of the loop above.
  for (CWnd *victim : doomed) RemoveWindow(victim);
  if (newY != 0) cursorY_ = newY;
}

// The cursor returns to the left margin even when the name isn't found.
void WDLayoutManager::TruncateAfterControl(const std::string &name, bool includeNamed) {
  SetCursorX(leftMargin_);
  TruncateLayout(name, includeNamed);
}

void WDLayoutManager::TruncateAfterControlId(UINT id, bool includeNamed) {
  SetCursorX(leftMargin_);
  std::string name;
  if (GetControlNameForId(id, &name)) TruncateLayout(name, includeNamed);
}

// A property's code serves as the window id of its control.
void WDLayoutManager::TruncateAfterProperty(uint32_t code, bool includeNamed) {
  TruncateAfterControlId(code, includeNamed);
}
