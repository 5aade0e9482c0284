// State, binding, cursor and registry of the layout manager.
#include "app/layout/layout_manager.h"

#include "app/layout/layout_ids.h"
#include "app/layout/layout_refill.h"
#include "app/strings/shared_resource_wrangler.h"

namespace {

constexpr int32_t kAttachedRowHeight = 23;
constexpr int32_t kFullColumnInset = 10;
// The label column runs from this x to column x - kLabelGap.
constexpr int32_t kLabelColumnLeft = 40;
constexpr int32_t kLabelGap = 10;

}  // namespace

WDLayoutManager::WDLayoutManager() = default;

WDLayoutManager::~WDLayoutManager() {
  DestroyAllControls();
}

// labelWidening_ is cleared before SetCursorX, which adds it to the label width. The old controls
// go before RegisterRoot enters the new parent. A null parent only clears parent_ and leaves the
// rest of the state alone.
void WDLayoutManager::Attach(CWnd *parent, int32_t leftMargin, int32_t topMargin) {
  parent_ = parent;
  if (parent == nullptr) return;
  CRect client;
  parent->GetClientRect(&client);
  parentWidth_ = client.Width();
  leftMargin_ = leftMargin;
  topMargin_ = topMargin;
  labelWidening_ = 0;
  SetCursorX(leftMargin);
  cursorY_ = topMargin + client.top;
  SetColumnWidth(parentWidth_ - leftMargin);
  rowHeight_ = kAttachedRowHeight;
  DestroyAllControls();
  RegisterRoot();
}

// Starts the layout over in the same parent. Unlike Attach it keeps the column width and the label
// widening. During a refill the controls are kept as spares instead of being destroyed.
void WDLayoutManager::Reset() {
  if (parent_ == nullptr || !parent_->IsWindow()) return;
  CRect client;
  parent_->GetClientRect(&client);
  cursorY_ = topMargin_ + client.top;
  SetCursorX(leftMargin_);
  lineCount_ = 0;
  if (ScopedLayoutRefill::Active()) {
    KeepAsSpares();
  } else {
    DestroyAllControls();
  }
  RegisterRoot();
}

void WDLayoutManager::SetConfigWin(BaseStationConfigWin *session) {
  session_ = session;
}

int32_t WDLayoutManager::SetCursorY(int32_t y) {
  int32_t previous = cursorY_;
  cursorY_ = y;
  return previous;
}

// For x 200 the label column gets 200 - 40 - 10 = 150 pixels, plus labelWidening_.
int32_t WDLayoutManager::SetCursorX(int32_t x) {
  int32_t previous = columnX_;
  columnX_ = x;
  labelWidth_ = x - kLabelColumnLeft - kLabelGap + labelWidening_;
  return previous;
}

// labelWidth_ serves the current column; labelWidening_ makes a later SetCursorX keep the extra
// pixels.
void WDLayoutManager::WidenLabelColumn(int32_t pixels) {
  labelWidening_ += pixels;
  labelWidth_ += pixels;
}

int32_t WDLayoutManager::SetColumnWidth(int32_t width) {
  int32_t previous = columnWidth_;
  columnWidth_ = width;
  halfColumnWidth_ = width / 2;
  return previous;
}

int32_t WDLayoutManager::SetFullColumnWidth() {
  return SetColumnWidth(parentWidth_ - kFullColumnInset);
}

// The parent goes into registry_ only. Other windows also get a names_ entry, and an id in the
// automatic range is noted so that DeleteControl can give it back.
void WDLayoutManager::RegisterControl(CWnd *window, int32_t kind, const std::string &name) {
  registry_.push_back({window, kind, name});
  if (window == parent_) return;
  NoteRegistered(window);
  names_.emplace(name, window);
  UINT id = window->GetDlgCtrlID();
  if (id >= kFirstAutomaticId && id <= kLastAutomaticId) automaticIds_.emplace(window, id);
}

// SetDlgCtrlID returns the former id, which is released here. Dropping the automaticIds_ entry
// keeps DeleteControl from releasing that id again when another control may already hold it.
void WDLayoutManager::SetFixedId(CWnd *window, UINT id) {
  ReleaseAutomaticId(window->SetDlgCtrlID(id));
  if (automaticIds_.erase(window) > 0) refixed_.insert(window);
}

void WDLayoutManager::RegisterRoot() {
  RegisterControl(parent_, kControlDecoration, kParentViewName);
}

UINT WDLayoutManager::ResolveId(int32_t id) {
  return id == -1 ? TakeAutomaticIds(1) : static_cast<UINT>(id);
}

CFont *WDLayoutManager::ParentFont() const {
  return parent_ ? parent_->GetFont() : nullptr;
}

// Made once from the parent's font, or from the default GUI font if that can't be read. While the
// handle exists, a later change of the parent's font isn't followed.
CFont *WDLayoutManager::BoldFont() {
  if (boldFont_.GetSafeHandle() == nullptr) {
    LOGFONTW font{};
    CFont *base = ParentFont();
    if (base == nullptr || base->GetLogFont(&font) == 0)
      GetObjectW(reinterpret_cast<HGDIOBJ>(DefaultGuiFont()), sizeof(font), &font);
    font.lfWeight = FW_BOLD;
    boldFont_.CreateFontIndirect(&font);
  }
  return &boldFont_;
}

void WDLayoutManager::Adopt(CWnd *window) {
  // A control taken back from a refill has the font already.
  CFont *font = ParentFont();
  if (font && reinterpret_cast<HFONT>(window->SendMessage(WM_GETFONT)) != static_cast<HFONT>(*font)) {
    window->SetFont(font, FALSE);
  }
  window->ShowWindow(SW_SHOW);
}

// The window is destroyed before its id is released, so a new control can't be given an id still
// in use. registry_ and names_ aren't touched here, so the caller has to drop the entries that
// hold this pointer.
void WDLayoutManager::DeleteControl(CWnd *window) {
  ForgetShown(window);
  refixed_.erase(window);
  window->DestroyWindow();
  if (auto it = automaticIds_.find(window); it != automaticIds_.end()) {
    ReleaseAutomaticId(it->second);
    automaticIds_.erase(it);
  }
  delete window;
}

// A child parent is measured in the client coordinates of its own parent; one without WS_CHILD or
// without a parent gives its client rectangle.
CRect WDLayoutManager::ParentFrame() const {
  CRect frame;
  if (parent_ == nullptr) return frame;
  CWnd *grandParent = parent_->GetParent();
  if (grandParent == nullptr || !(parent_->GetStyle() & WS_CHILD)) {
    parent_->GetClientRect(&frame);
    return frame;
  }
  parent_->GetWindowRect(&frame);
  grandParent->ScreenToClient(&frame);
  return frame;
}

CRect WDLayoutManager::RectInParent(const CWnd *window) const {
  CRect rect;
  window->GetWindowRectIn(parent_, &rect);
  return rect;
}

// Plain text is copied to out even when empty, though the result is then false. A localized key
// that finds nothing, or an empty string, leaves out unchanged.
bool WDLayoutManager::ResolveText(const CString &text, bool localized, CString *out) {
  if (!localized) {
    *out = text;
    return !text.IsEmpty();
  }
  std::string found;
  if (SharedResourceWrangler::FindUTF8String(text.ToUtf8().c_str(), &found) != kStringFound ||
      found.empty()) {
    return false;
  }
  *out = CString(found.c_str());
  return true;
}
