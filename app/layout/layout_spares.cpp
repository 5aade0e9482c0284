// The spares a refill keeps and the factories take back (layout_refill.h).
#include <algorithm>
#include <string_view>

#include "app/layout/layout_manager.h"
#include "app/layout/layout_refill.h"

namespace {

// Bits a refill's page sets after making a control, which a new one starts
// without.
constexpr DWORD kStateBits = WS_VISIBLE | WS_DISABLED;
// The id of a spare until it is taken back, so that looking up a control by
// its id never finds one the refill has not made again.
constexpr UINT kSpareId = 0;
// Style bits of a text that pages add after making it and that a static
// takes back at once.
constexpr DWORD kStaticRestyleBits = SS_NOTIFY | SS_ENDELLIPSIS;
// Characters of a window class name compared for a focus heir.
constexpr int kClassNameLength = 64;

// Whether a spare's window is a control of that class, style (its shown and
// enabled bits aside) and extended style.
bool IsKind(CWnd *window, const std::type_info &type, DWORD style, DWORD exStyle) {
  return window->GetSafeHwnd() && typeid(*window) == type &&
         (window->GetStyle() & ~kStateBits) == (style & ~kStateBits) && window->GetExStyle() == exStyle;
}

// A new control of that class on the parent; null when it cannot be made.
template <typename T>
T *MadeOn(CWnd *parent, const CString &text, DWORD style, const RECT &rect, UINT id) {
  auto *made = new T;
  if (made->Create(text, style, rect, parent, id)) return made;
  delete made;
  return nullptr;
}

}  // namespace

void WDLayoutManager::KeepAsSpares() {
  DropSpares();
  takenBack_.clear();
  for (const LayoutEntry &entry : registry_) {
    CWnd *window = entry.window;
    if (window == parent_ || std::any_of(spares_.begin(), spares_.end(),
                                         [window](const Spare &spare) { return spare.window == window; })) {
      continue;
    }
    ForgetShown(window);
    UINT id = window->GetSafeHwnd() ? window->SetDlgCtrlID(kSpareId) : 0;
    spares_.push_back({window, id, entry.name});
  }
  names_.clear();
  registry_.clear();
  if (!spares_.empty()) ScopedLayoutRefill::Enlist(this);
}

void WDLayoutManager::DropSpares() {
  std::vector<Spare> doomed;
  doomed.swap(spares_);
  size_t first = nextSpare_;
  nextSpare_ = 0;
  for (size_t i = first; i < doomed.size(); ++i) {
    CWnd *window = doomed[i].window;
    // The focus of a control going passes to one made with its id.
    if (window->GetSafeHwnd()) window->SetDlgCtrlID(doomed[i].id);
    DeleteControl(window);
  }
  ScopedLayoutRefill::Withdraw(this);
}

CWnd *WDLayoutManager::TakeSpare(const std::type_info &type, DWORD style, DWORD exStyle, int32_t id) {
  if (nextSpare_ >= spares_.size()) return nullptr;
  const Spare &spare = spares_[nextSpare_];
  CWnd *window = spare.window;
  const bool automatic = automaticIds_.count(window) > 0;
  const bool refixed = refixed_.count(window) > 0;
  const DWORD restyled = type == typeid(CStatic) ? kStaticRestyleBits : 0;
  const DWORD ignored = kStateBits | restyled;
  const DWORD had = window->GetSafeHwnd() ? window->GetStyle() : 0;
  const bool same = window->GetSafeHwnd() && typeid(*window) == type &&
                    (had & ~ignored) == (style & ~ignored) && window->GetExStyle() == exStyle &&
                    (id == -1 ? automatic || refixed : spare.id == static_cast<UINT>(id));
  if (!same) {
    DropSpares();
    return nullptr;
  }
  ++nextSpare_;
  if (id == -1 && refixed) {
    // An automatic id again, as a new control starts; the page fixes it anew.
    refixed_.erase(window);
    window->SetDlgCtrlID(ResolveId(-1));
  } else {
    window->SetDlgCtrlID(spare.id);
  }
  window->ModifyStyle(had & restyled & ~style, style & restyled & ~had);
  takenBack_.insert(window);
  return window;
}

bool WDLayoutManager::TakeSpareInto(CWnd *object, DWORD style, DWORD exStyle, const std::string &name) {
  if (nextSpare_ >= spares_.size()) return false;
  const Spare &spare = spares_[nextSpare_];
  CWnd *window = spare.window;
  if (spare.name != name || !IsKind(window, typeid(*object), style, exStyle)) {
    DropSpares();
    return false;
  }
  ++nextSpare_;
  const HWND hwnd = window->GetSafeHwnd();
  if (!object->SubclassWindow(hwnd)) {
    // Still the spare's: it goes as one not taken back.
    window->SetDlgCtrlID(spare.id);
    DeleteControl(window);
    return false;
  }
  delete window;
  refixed_.erase(window);
  if (auto it = automaticIds_.find(window); it != automaticIds_.end()) {
    const UINT id = it->second;
    automaticIds_.erase(it);
    object->SetDlgCtrlID(id);
    automaticIds_.emplace(object, id);
  } else {
    object->SetDlgCtrlID(ResolveId(-1));
  }
  takenBack_.insert(object);
  return true;
}

CWnd *WDLayoutManager::TakeSpareRenamed(const std::type_info &type, DWORD style, DWORD exStyle,
                                        const std::string &name, UINT id) {
  if (nextSpare_ >= spares_.size()) return nullptr;
  const Spare &spare = spares_[nextSpare_];
  CWnd *window = spare.window;
  if (spare.name != name || !IsKind(window, type, style, exStyle)) {
    DropSpares();
    return nullptr;
  }
  ++nextSpare_;
  // Its own id first, so that an automatic one is freed.
  window->SetDlgCtrlID(spare.id);
  SetFixedId(window, id);
  takenBack_.insert(window);
  return window;
}

void WDLayoutManager::Renew(CWnd *window, const CString &text, const RECT &rect) {
  if (!window->IsWindowEnabled()) window->EnableWindow(TRUE);
  CString shown;
  window->GetWindowText(shown);
  if (shown != text) window->SetWindowText(text);
  if (RectInParent(window) != CRect(rect)) window->MoveWindow(&rect);
}

void WDLayoutManager::NoteRegistered(CWnd *window) {
  if (nextSpare_ >= spares_.size() || takenBack_.count(window)) return;
  // The window was made while the spares stood: the focus of one going
  // passes to it as to a control made in its place after it went.
  const bool heir = HoldsFocusForHeir(window);
  DropSpares();
  if (heir) window->SetFocus();
}

bool WDLayoutManager::HoldsFocusForHeir(CWnd *heir) const {
  CWnd *focus = CWnd::GetFocus();
  if (focus == nullptr) return false;
  for (size_t i = nextSpare_; i < spares_.size(); ++i) {
    CWnd *spare = spares_[i].window;
    if (!spare->GetSafeHwnd() || (spare->GetSafeHwnd() != focus->GetSafeHwnd() && !spare->IsChild(focus)))
      continue;
    WCHAR spareClass[kClassNameLength] = {};
    WCHAR heirClass[kClassNameLength] = {};
    GetClassNameW(spare->GetSafeHwnd(), spareClass, kClassNameLength);
    GetClassNameW(heir->GetSafeHwnd(), heirClass, kClassNameLength);
    return spares_[i].id == heir->GetDlgCtrlID() && std::u16string_view(spareClass) == heirClass;
  }
  return false;
}

void WDLayoutManager::RenewButton(CButton *button, const CString &text, const RECT &rect) {
  Renew(button, text, rect);
  button->SetCheck(BST_UNCHECKED);
  button->SetState(FALSE);
}

CStatic *WDLayoutManager::SpareOrNewStatic(const CString &text, DWORD style, DWORD exStyleAfter,
                                           const RECT &rect, int32_t id) {
  if (CStatic *spare = TakeSpareAs<CStatic>(style, exStyleAfter, id)) {
    Renew(spare, text, rect);
    return spare;
  }
  return MadeOn<CStatic>(parent_, text, style, rect, ResolveId(id));
}

CButton *WDLayoutManager::SpareOrNewButton(const CString &text, DWORD style, const RECT &rect, int32_t id) {
  if (CButton *spare = TakeSpareAs<CButton>(style, 0, id)) {
    RenewButton(spare, text, rect);
    return spare;
  }
  return MadeOn<CButton>(parent_, text, style, rect, ResolveId(id));
}

CListCtrl *WDLayoutManager::SpareOrNewList(const std::string &name, DWORD style, const RECT &rect,
                                           int32_t id) {
  CWnd *spare = id == -1 ? TakeSpare(typeid(CListCtrl), style, 0, id)
                         : TakeSpareRenamed(typeid(CListCtrl), style, 0, name, static_cast<UINT>(id));
  if (auto *list = static_cast<CListCtrl *>(spare)) {
    list->ResetAsNew();
    Renew(list, CString(), rect);
    return list;
  }
  auto *made = new CListCtrl;
  if (made->Create(style, rect, parent_, ResolveId(id))) return made;
  delete made;
  return nullptr;
}
