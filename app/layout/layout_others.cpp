// Popups, separator lines, progress bars, pictures, error arrows and rows of
// number fields.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "app/layout/layout_ids.h"
#include "app/layout/layout_manager.h"
#include "app/layout/layout_names.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_array.h"
#include "station/catalog/catalog_lookup.h"
#include "station/session/base_station_config_win.h"

using four_char_codes::C;

namespace {

constexpr int32_t kRowGap = 8;
constexpr int32_t kPopupHeight = 26;
// Equals kPopupHeight plus kRowGap, 26 + 8.
constexpr int32_t kLabeledPopupAdvance = 34;
constexpr int32_t kPopupLabelOffset = 4;
constexpr int32_t kLineHeight = 2;
constexpr int32_t kLineAdvance = 10;
constexpr int32_t kSeparatorInset = 10;
constexpr int32_t kProgressHeight = 20;
constexpr int32_t kProgressAdvance = 22;
constexpr int32_t kBesideGap = 8;
constexpr UINT kErrorArrowIcon = 241;
constexpr int32_t kErrorArrowSize = 16;
constexpr int32_t kNumberFieldSize = 20;
constexpr int32_t kNumberFieldGap = 2;
constexpr UINT kImageTypeString = 574;
constexpr int32_t kMaxPorts = 5;
constexpr int32_t kOnePortImageWidth = 68;
// Equals two widths of 68 with the first gap between them: 68 + 50 + 68.
constexpr int32_t kTwoPortsWidth = 186;
// Equals one width of 68 and one kLanPortGap of 20. kPortsExtraWidth is the 30 by which the first
// gap exceeds the others.
constexpr int32_t kPortPitch = 88;
constexpr int32_t kPortsExtraWidth = 30;
constexpr int32_t kFirstLanPortGap = 50;
constexpr int32_t kLanPortGap = 20;
constexpr int32_t kPortImageAdvance = 12;

// The pixel size in a PNG's header; false when the bytes are no PNG.
bool PngSize(const uint8_t *bytes, size_t size, int32_t *width, int32_t *height) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Width and height end at byte 24: 8 bytes of signature, 4 of chunk length, 4 of "IHDR", then 4
  // for each size. The length test must come first, since both comparisons and be32 read within
  // those 24 bytes.
  if (size < 24 || std::memcmp(bytes, kSignature, sizeof(kSignature)) != 0 ||
      std::memcmp(bytes + 12, "IHDR", 4) != 0) {
    return false;
  }
  // PNG numbers are big-endian, so the bytes 00 00 00 44 give 68. Each byte is widened to uint32_t
  // before the shift, because shifting a high byte as a signed int by 24 would overflow.
  auto be32 = [bytes](size_t at) {
    return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
           uint32_t{bytes[at + 3]};
  };
  uint32_t w = be32(16), h = be32(20);
  // Sizes outside 1 to 32767 are refused before the outputs are written, so a caller's variables
  // are unchanged on false and the casts to int32_t can't turn negative.
  if (w == 0 || h == 0 || w > 0x7FFF || h > 0x7FFF) return false;
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return true;
}

// A resource name or type as a key: its text, or "#" and its number.
std::u16string ResourceKey(const char16_t *name) {
  // A numeric resource name is a small integer stored in the pointer and must not be read as text.
  // The number 241 becomes the key "#241"; a real name is used as it is.
  if (!IS_INTRESOURCE(name)) return name;
  const std::string number = "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  return std::u16string(number.begin(), number.end());
}

// Icons are shared, one per picture and one error arrow, for the program's
// life: a static control only holds the icon it is given, so an icon made
// per control would outlive it.
HICON SharedPictureIcon(HINSTANCE module, const char16_t *name, const char16_t *type, const uint8_t *bytes,
                        size_t size) {
  // The key holds module, name and type, since the same name may exist under two types. Callers
  // get the shared handle and must not destroy it, or each later control with this picture would
  // be given a dead icon.
  static std::map<std::tuple<HINSTANCE, std::u16string, std::u16string>, HICON> made;
  const auto key = std::make_tuple(module, ResourceKey(name), ResourceKey(type));
  auto found = made.find(key);
  if (found != made.end()) return found->second;
  HICON icon = CreateIconFromPng(bytes, size);
  // A failed conversion isn't stored, so the next request tries again.
  if (icon != nullptr) made.emplace(key, icon);
  return icon;
}

HICON SharedErrorArrowIcon() {
  static HICON made = nullptr;
  if (made == nullptr) made = LoadIconResource(kErrorArrowIcon, kErrorArrowSize);
  return made;
}

}  // namespace

// Makes the popup without looking for one already registered under the name and without moving the
// cursor. Callers check for duplicates and advance the row themselves, which lets them put a label
// or a second control on the same row.
CComboBox *WDLayoutManager::AddPopup(const std::string &name, bool dropDownList, const RECT *rect, int32_t id,
                                     bool sorted, bool keepItems) {
  if (parent_ == nullptr) return nullptr;
  CRect place =
      rect ? CRect(*rect) : CRect(columnX_, cursorY_, columnX_ + columnWidth_, cursorY_ + kPopupHeight);
  // A rectangle of no height gets the usual 26, so a caller may give only a position and a width.
  if (place.Height() == 0) place.bottom = place.top + kPopupHeight;
  DWORD style = WS_CHILD | WS_VSCROLL | WS_TABSTOP | (dropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN) |
                (sorted ? CBS_SORT : 0);
  CComboBox *popup = TakeSpareAs<CComboBox>(style, 0, id);
  // A reused popup still carries the state of its last use, so the list is closed, the selection
  // or items cleared and the typed text and its limit reset. With keepItems the items stay, so
  // that a following FillPopupFromChoiceList can leave them alone if they already match.
  if (popup) {
    if (popup->GetDroppedState()) popup->ShowDropDown(FALSE);
    if (keepItems) {
      popup->SetCurSel(-1);
    } else {
      popup->ResetContent();
    }
    if (!dropDownList) {
      // A limit of 0 puts the edit part back to its default maximum, which undoes a shorter one
      // set earlier.
      popup->LimitText(0);
      popup->SetWindowText(u"");
    }
    Renew(popup, CString(), place);
    // The box takes its one line's height at once, as a new one does.
    popup->SendMessage(WM_SIZE);
  } else {
    popup = new CComboBox;
    if (!popup->Create(style, place, parent_, ResolveId(id))) {
      // Until Adopt is called the object belongs to this method, so a failed Create has to delete
      // it here. The other builders keep the same order.
      delete popup;
      return nullptr;
    }
  }
  Adopt(popup);
  RegisterControl(popup, dropDownList ? kControlPopupList : kControlComboBox, name);
  return popup;
}

CComboBox *WDLayoutManager::AddLabeledPopup(const std::string &name, const CString &label, bool dropDownList,
                                            const RECT *rect, int32_t id, bool sorted) {
  CComboBox *popup = AddPopup(name, dropDownList, rect, id, sorted);
  if (popup == nullptr) return nullptr;
  // The label is placed while the cursor is still at the popup's row; advancing first would put it
  // one row too low.
  AddSettingLabelAt(name + kLabelSuffix, label, kPopupLabelOffset, -1, 0);
  cursorY_ += kLabeledPopupAdvance;
  return popup;
}

CStatic *WDLayoutManager::AddSeparatorLine(int32_t x1, int32_t x2, const std::string &name) {
  // An unnamed line at y 120 becomes "120.Line". A second one asked for at the same y is then
  // found and refused, so the line isn't drawn or counted twice. Unlike the picture and progress
  // bar builders, this returns null for an existing name.
  std::string lineName = name.empty() ? std::to_string(cursorY_) + kLineSuffix : name;
  if (parent_ == nullptr || FindControl(lineName) != nullptr) return nullptr;
  CStatic *line = SpareOrNewStatic(CString(), WS_CHILD | SS_SUNKEN | SS_BITMAP, 0,
                                   CRect(x1, cursorY_, x2, cursorY_ + kLineHeight), kSeparatorLineId);
  if (line == nullptr) return nullptr;
  Adopt(line);
  RegisterControl(line, kControlDecoration, lineName);
  cursorY_ += kLineAdvance;
  ++lineCount_;
  return line;
}

CStatic *WDLayoutManager::AddSeparator(const std::string &name) {
  CRect client;
  // Without a parent the rectangle stays empty, and AddSeparatorLine then returns null. With a
  // client width of 500 the line runs from 10 to 490.
  if (parent_) parent_->GetClientRect(&client);
  return AddSeparatorLine(kSeparatorInset, client.Width() - kSeparatorInset, name);
}

CStatic *WDLayoutManager::AddSeparatorForCode(uint32_t code) {
  // Code 0 asks for an unnamed line, named by its position; any other code gives a name such as
  // "raNm.Line".
  return AddSeparator(code == 0 ? std::string() : CodeName(code) + kLineSuffix);
}

CProgressCtrl *WDLayoutManager::AddProgressBarInRect(const std::string &name, const RECT *rect, int32_t id) {
  std::string barName = name + kProgressSuffix;
  if (auto *existing = dynamic_cast<CProgressCtrl *>(FindControl(barName))) return existing;
  if (parent_ == nullptr) return nullptr;
  CRect place =
      rect ? CRect(*rect) : CRect(columnX_, cursorY_, columnX_ + columnWidth_, cursorY_ + kProgressHeight);
  auto *bar = new CProgressCtrl;
  if (!bar->Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH | PBS_MARQUEE, place, parent_, ResolveId(id))) {
    delete bar;
    return nullptr;
  }
  Adopt(bar);
  RegisterControl(bar, kControlDecoration, barName);
  // The cursor moves even when the caller gave a rectangle; AddProgressBar relies on this for its
  // centred bar.
  cursorY_ += kProgressAdvance;
  return bar;
}

CProgressCtrl *WDLayoutManager::AddProgressBar(const std::string &name, int32_t width, int32_t id) {
  // Centres the bar and keeps it inside the parent: in a parent 400 wide, a width of 300 runs from
  // 50 to 350, and a width of 600 is cut to 400 and starts at 0.
  int32_t barWidth = std::min(width, parentWidth_);
  int32_t left = (parentWidth_ - barWidth) / 2;
  CRect place(left, cursorY_, left + barWidth, cursorY_ + kProgressHeight);
  return AddProgressBarInRect(name, &place, id);
}

// Shows a PNG resource at its own size times the scale. Only the left and top of rect are used;
// without it the picture is centred at the cursor. The cursor moves down by the height in both
// cases, so a caller that places a picture beside something must restore it.
CStatic *WDLayoutManager::AddImage(const std::string &name, const char16_t *resourceName,
                                   const char16_t *resourceType, const RECT *rect, int32_t id, double scaleX,
                                   double scaleY) {
  if (auto *existing = dynamic_cast<CStatic *>(FindControl(name))) return existing;
  if (parent_ == nullptr) return nullptr;
  HRSRC resource = FindResourceW(AfxGetResourceHandle(), resourceName, resourceType);
  if (resource == nullptr) return nullptr;
  const auto *bytes =
      static_cast<const uint8_t *>(LockResource(LoadResource(AfxGetResourceHandle(), resource)));
  size_t size = SizeofResource(AfxGetResourceHandle(), resource);
  int32_t imageWidth = 0, imageHeight = 0;
  // The bytes are part of the loaded module and are not freed here. A resource that can't be
  // loaded or isn't a PNG ends the call before a window is made.
  if (bytes == nullptr || !PngSize(bytes, size, &imageWidth, &imageHeight)) return nullptr;
  HICON picture = SharedPictureIcon(AfxGetResourceHandle(), resourceName, resourceType, bytes, size);
  if (picture == nullptr) return nullptr;
  // The cast drops the fraction: 65 pixels at a scale of 1.5 become 97.
  int32_t width = static_cast<int32_t>(imageWidth * scaleX);
  int32_t height = static_cast<int32_t>(imageHeight * scaleY);
  CPoint at = rect ? CPoint(rect->left, rect->top) : CPoint((parentWidth_ - width) / 2, cursorY_);
  auto *image = new CStatic;
  // A static control reports clicks only with SS_NOTIFY, so it is set just for pictures given an
  // id.
  DWORD style = WS_CHILD | SS_BITMAP | SS_REALSIZEIMAGE | (id != -1 ? SS_NOTIFY : 0);
  if (!image->Create(u"", style, CRect(at.x, at.y, at.x + width, at.y + height), parent_, ResolveId(id))) {
    delete image;
    return nullptr;
  }
  image->SetIcon(picture);
  Adopt(image);
  RegisterControl(image, kControlDecoration, name);
  cursorY_ += height;
  return image;
}

CStatic *WDLayoutManager::AddImageBesideProperty(uint32_t code, const char16_t *resourceName,
                                                 const char16_t *resourceType, int32_t id, int32_t dy) {
  CWnd *control = FindControlForCode(code);
  if (control == nullptr) return nullptr;
  std::string name;
  GetControlNameForCode(code, &name);
  CRect beside = RectInParent(control);
  // An empty rectangle is enough, as AddImage takes the size from the picture.
  CRect place(beside.right + kBesideGap, beside.top + dy, beside.right + kBesideGap, beside.top + dy);
  int32_t savedY = cursorY_;
  CStatic *image = AddImage(name + kImageSuffix, resourceName, resourceType, &place, id, 1.0, 1.0);
  // AddImage moved the cursor by the picture's height; putting it back keeps the picture on the
  // property's row.
  cursorY_ = savedY;
  return image;
}

// Draws one picture per entry in "bsPS", left to right. Only the first reflects ok; the others
// show the disabled picture. The number of entries is used here, not their contents.
void WDLayoutManager::AddPortStatusImage(int32_t y, bool ok) {
  KVTypeRef ports = session_ ? session_->GetValue(C("bsPS")) : nullptr;
  // A value that isn't an array counts as no ports, and more than five entries are drawn as five.
  int32_t count = KVIsArray(ports) ? std::min(KVArrayGetCount(ports), kMaxPorts) : 0;
  if (count < 1 || parent_ == nullptr) return;
  CString type;
  type.LoadString(kImageTypeString);
  const char16_t *picture =
      ok ? (count > 1 ? u"WanCheckPNG" : u"LanCheckPNG") : (count > 1 ? u"WanArrowPNG" : u"LanArrowPNG");
  // In a parent 600 wide, one port starts at (600 - 68) / 2 = 266, two at (600 - 186) / 2 = 207
  // and three at (600 - 264 - 30) / 2 = 153.
  int32_t left = count == 1   ? (parentWidth_ - kOnePortImageWidth) / 2
                 : count == 2 ? (parentWidth_ - kTwoPortsWidth) / 2
                              : (parentWidth_ - count * kPortPitch - kPortsExtraWidth) / 2;
  CRect place(left, y, left, y);
  CStatic *first = AddImage(std::string(count == 1 ? "LANPort" : "WANPort") + kImageSuffix, picture, type,
                            &place, -1, 1.0, 1.0);
  if (first == nullptr) return;
  CRect previous = RectInParent(first);
  for (int32_t port = 1; port < count; ++port) {
    int32_t gap = port == 1 ? kFirstLanPortGap : kLanPortGap;
    // Each place follows from the real right edge of the picture before it, so the gaps hold
    // whatever the pictures' widths are.
    CRect next(previous.right + gap, y, previous.right + gap, y);
    CStatic *lan = AddImage("LANPort" + std::to_string(port) + kImageSuffix, u"LanDisabledPNG", type, &next,
                            -1, 1.0, 1.0);
    if (lan == nullptr) break;
    previous = RectInParent(lan);
  }
  // Set outright, because every AddImage call above added its own height. For y 100 and a first
  // picture 60 high the cursor ends at 172.
  cursorY_ = y + RectInParent(first).Height() + kPortImageAdvance;
}

CStatic *WDLayoutManager::AddErrorArrow(const std::string &name, POINT point, int32_t id) {
  std::string arrowName = name + kErrorArrowSuffix;
  // A second call returns the arrow where it stands; the new point is ignored.
  if (auto *existing = dynamic_cast<CStatic *>(FindControl(arrowName))) return existing;
  if (parent_ == nullptr) return nullptr;
  HICON icon = SharedErrorArrowIcon();
  if (icon == nullptr) return nullptr;
  auto *arrow = new CStatic;
  CRect place(point.x, point.y, point.x + kErrorArrowSize, point.y + kErrorArrowSize);
  if (!arrow->Create(u"", WS_CHILD | SS_ICON | SS_NOTIFY | SS_REALSIZEIMAGE, place, parent_, ResolveId(id))) {
    delete arrow;
    return nullptr;
  }
  arrow->SetIcon(icon);
  Adopt(arrow);
  RegisterControl(arrow, kControlDecoration, arrowName);
  return arrow;
}

CStatic *WDLayoutManager::AddErrorArrowForCode(uint32_t code, bool beside, int32_t dx, int32_t dy,
                                               int32_t id) {
  std::string name;
  GetControlNameForCode(code, &name);
  // Without beside the arrow goes to the left margin on the cursor's row and needs no control.
  // With it, a missing control means no arrow.
  if (!beside) return AddErrorArrow(name, CPoint(leftMargin_, cursorY_ + dy), id);
  // A duration is a number field with a unit popup to its right, so the arrow is anchored to the
  // popup; next to the field it would cover the popup.
  CWnd *control =
      Catalog_EditorKindOf(code) == EditorKind::Duration ? FindTimeUnitPopup(code) : FindControlForCode(code);
  if (control == nullptr) return nullptr;
  CRect rect = RectInParent(control);
  return AddErrorArrow(name, CPoint(rect.right + dx + kBesideGap, rect.top + dy), id);
}

void WDLayoutManager::AddNumberFieldRow(const std::string &name, const RECT *rect, int32_t count,
                                        int32_t firstId) {
  if (parent_ == nullptr || count < 1) return;
  // The fields get consecutive ids from the first one, so a caller that passes firstId must have
  // count ids free from there on.
  UINT first = firstId == -1 ? TakeAutomaticIds(count) : static_cast<UINT>(firstId);
  CPoint at = rect ? CPoint(rect->left, rect->top) : CPoint(columnX_, cursorY_);
  for (int32_t i = 0; i < count; ++i) {
    // Fields repeat every 22 pixels: from x 250 they start at 250, 272 and 294.
    int32_t left = at.x + i * (kNumberFieldSize + kNumberFieldGap);
    auto *field = new CEdit;
    CRect place(left, at.y, left + kNumberFieldSize, at.y + kNumberFieldSize);
    if (!field->CreateEx(WS_EX_CLIENTEDGE, u"EDIT", u"", WS_CHILD | WS_TABSTOP | ES_NUMBER, place, parent_,
                         first + static_cast<UINT>(i))) {
      delete field;
      // A field that can't be made leaves its place, id and number unused, so the fields after it
      // keep theirs.
      continue;
    }
    field->SetLimitText(1);
    Adopt(field);
    // The names count from 1 while the ids count from 0: the first field is name + ".1" with the
    // id first.
    RegisterControl(field, kControlNumberField, name + "." + std::to_string(i + 1));
  }
  if (rect == nullptr) cursorY_ += kRowGap;
}
