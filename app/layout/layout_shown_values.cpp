// What each property's controls showed when they were filled from the
// session, so that storing controls the user left as they were writes
// nothing: a page, tab, dialog or assistant page only looked at records no
// edit.
#include <algorithm>
#include <string>

#include "app/layout/layout_compound_ids.h"
#include "app/layout/layout_manager.h"
#include "app/layout/layout_names.h"
#include "core/base/four_char_code.h"

using four_char_codes::C;

namespace {

// The window ids of the parts an address is composed from.
std::vector<UINT> CompoundPartIds(uint32_t code) {
  switch (code) {
    case C("dhBg"): return {kDHCPNetworkPopupId, kDHCPThirdOctetId, kDHCPHostId};
    case C("dhEn"): case C("nDMZ"): return {kDHCPHostId};
    case C("bsGD"): return {kGuestNetworkPopupId, kGuestThirdOctetId};
    default: return {};
  }
}

// A window's text, and a popup's choice or a button's check.
std::u16string StateOf(CWnd *window) {
  CString text;
  window->GetWindowText(text);
  std::u16string state(text.GetString());
  std::string more;
  if (auto *popup = dynamic_cast<CComboBox *>(window)) {
    const int selected = popup->GetCurSel();
    more = std::to_string(selected) + ":" + std::to_string(selected >= 0 ? popup->GetItemData(selected) : 0);
  } else if (auto *button = dynamic_cast<CButton *>(window)) {
    more = std::to_string(button->GetCheck());
  }
  state.push_back(u'\n');
  state.append(more.begin(), more.end());
  return state;
}

}  // namespace

std::vector<CWnd *> WDLayoutManager::WindowsStoredFrom(uint32_t code) const {
  std::vector<CWnd *> windows;
  auto add = [&windows](CWnd *window) {
    if (window != nullptr && std::find(windows.begin(), windows.end(), window) == windows.end()) {
      windows.push_back(window);
    }
  };
  const std::string name = NameForCode(code);
  add(FindControl(name));
  add(ControlById(code));
  for (const char *suffix : {kTimeSuffix, kUnitSuffix, kIPv4NetworkSuffix}) add(FindCompanion(name, suffix));
  if (parent_ != nullptr) {
    for (UINT id : CompoundPartIds(code)) add(parent_->GetDlgItem(id));
  }
  return windows;
}

void WDLayoutManager::RememberShown(uint32_t code) {
  chosenByUser_.erase(code);
  ShownValue shown;
  shown.windows = WindowsStoredFrom(code);
  if (shown.windows.empty()) {
    shownAtFill_.erase(code);
    return;
  }
  for (CWnd *window : shown.windows) shown.states.push_back(StateOf(window));
  shownAtFill_[code] = std::move(shown);
}

bool WDLayoutManager::ShowsAsFilled(uint32_t code) const {
  if (chosenByUser_.count(code)) return false;
  auto found = shownAtFill_.find(code);
  if (found == shownAtFill_.end() || found->second.windows != WindowsStoredFrom(code)) return false;
  for (size_t i = 0; i < found->second.windows.size(); ++i) {
    if (StateOf(found->second.windows[i]) != found->second.states[i]) return false;
  }
  return true;
}

void WDLayoutManager::ForgetShown(CWnd *window) {
  std::erase_if(shownAtFill_, [window](const auto &entry) {
    const std::vector<CWnd *> &windows = entry.second.windows;
    return std::find(windows.begin(), windows.end(), window) != windows.end();
  });
}

void WDLayoutManager::NoteUserChoice(HWND window) {
  if (window == nullptr) return;
  for (const auto &[code, shown] : shownAtFill_) {
    for (CWnd *stored : shown.windows) {
      if (stored->GetSafeHwnd() == window) chosenByUser_.insert(code);
    }
  }
}
