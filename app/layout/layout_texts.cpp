// Labels, setting labels and text blocks, and measuring their texts.
#include <cstdarg>

#include "app/layout/layout_manager.h"
#include "app/layout/layout_names.h"
#include "app/layout/plain_text_static.h"
#include "app/statics/hover_static.h"
#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"

namespace {

// Space that CreateLabel leaves below each text before the next control.
constexpr int32_t kRowGap = 8;
constexpr int32_t kLabelGap = 10;
constexpr int32_t kLabelHeight = 17;
// Only a starting height: CreateLabel replaces it with the measured one.
constexpr int32_t kLineLabelHeight = 16;
constexpr int32_t kTextBlockLeft = 10;
constexpr int32_t kTextBlockRightInset = 10;
constexpr int32_t kBottomTextInset = 7;
constexpr int32_t kTextBack = 5;
constexpr int32_t kLabelTextPadding = 20;

CString WindowText(const CWnd *window) {
  CString text;
  window->GetWindowText(text);
  return text;
}

}  // namespace

// Uses the font the window has now, so set a bold font before measuring. The width counts only
// with kMeasureWrap.
int32_t WDLayoutManager::MeasureTextHeight(const CWnd *window, const CString &text, int32_t width,
                                           UINT flags) {
  CFont *font = window ? window->GetFont() : nullptr;
  return ui::MeasureText(ui::FontOf(font ? static_cast<HFONT>(*font) : nullptr), text.Str(),
                         (flags & kMeasureWrap) ? width : -1)
      .cy;
}

// The flags are ignored: the result is the same for wrapped or right-aligned text.
int32_t WDLayoutManager::MeasureTextWidth(const CWnd *window, const CString &text, UINT) {
  CFont *font = window ? window->GetFont() : nullptr;
  return ui::MeasureText(ui::FontOf(font ? static_cast<HFONT>(*font) : nullptr), text.Str(), -1).cx;
}

// Keeps the window's position and width and changes only its height. cursorY_ is untouched, so a
// caller that needs the new height for layout must use the result.
int32_t WDLayoutManager::FitWindowHeightToText(CWnd *window, const CString &text, UINT flags) {
  CRect rect;
  window->GetWindowRect(&rect);
  // MoveWindow takes a child's position in its parent's client coordinates, while GetWindowRect
  // reports screen ones.
  if (CWnd *parent = window->GetParent()) parent->ScreenToClient(&rect);
  int32_t height = MeasureTextHeight(window, text, rect.Width(), flags);
  window->MoveWindow(rect.left, rect.top, rect.Width(), height);
  return height;
}

// Can be applied repeatedly: text already ending in the localized colon stays as it is, so "Name"
// gains one and "Name:" does not gain a second. Without a localized colon the text is unchanged.
void WDLayoutManager::AppendLabelColon(CString *text) {
  CString colon;
  if (GetLocalizedString(kLabelsTable, "LabelColon", &colon) != kStringFound || colon.IsEmpty()) return;
  if (text->GetLength() >= colon.GetLength() && text->Right(colon.GetLength()) == colon) return;
  *text += colon;
}

// The common end of the plain text methods. The rect gives position and width, and the height
// follows from the wrapped text. cursorY_ advances by that height plus the row gap even when the
// rect was not taken from the cursor.
CStatic *WDLayoutManager::CreateLabel(const CString &text, const RECT &rect, bool bold) {
  if (parent_ == nullptr) return nullptr;
  CStatic *label = SpareOrNewStatic(text, kPlainTextStaticStyle | SS_LEFT, 0, rect, -1);
  if (label == nullptr) return nullptr;
  Adopt(label);
  // Must precede the measuring below, since bold text can wrap into more lines.
  if (bold) label->SetFont(BoldFont(), FALSE);
  CRect placed(rect);
  int32_t height = MeasureTextHeight(label, text, placed.Width(), kMeasureWrap);
  label->MoveWindow(placed.left, placed.top, placed.Width(), height);
  cursorY_ += height + kRowGap;
  return label;
}

// Moves the cursor itself up by back, not just the label. From 100 with back 5, a text 17 high
// sits at 95 and leaves the cursor at 95 + 17 + 8 = 120.
CStatic *WDLayoutManager::AddLabelAt(const CString &text, int32_t x, int32_t back, int32_t width, bool bold) {
  cursorY_ -= back;
  return CreateLabel(text, CRect(x, cursorY_, x + width, cursorY_ + kLineLabelHeight), bold);
}

// Creates the label once per name. An existing label is returned with its old text, place and
// style.
CStatic *WDLayoutManager::AddSettingLabel(const std::string &name, const CString &text, const RECT &rect,
                                          int32_t id, int32_t hoverStyle) {
  if (auto *existing = dynamic_cast<CStatic *>(FindControl(name))) return existing;
  if (parent_ == nullptr) return nullptr;
  CString shown = text;
  AppendLabelColon(&shown);
  // A hover-style label carries the setting's code and takes a window id of
  // its own; the plain one is addressed by the caller's id.
  CStatic *label = nullptr;
  if (hoverStyle >= 1) {
    auto *hover = new SettingHoverStatic;
    hover->SetHoverStyle(hoverStyle);
    hover->SetPropertyCode(static_cast<uint32_t>(id));
    // A spare window is reused if there is one; otherwise a new one is created. Both ways must end
    // with the same text and rect.
    if (TakeSpareInto(hover, WS_CHILD | SS_OWNERDRAW | SS_NOTIFY, WS_EX_TRANSPARENT, name)) {
      Renew(hover, shown, rect);
    } else if (!hover->Create(shown, WS_CHILD, rect, parent_, ResolveId(-1))) {
      delete hover;
      return nullptr;
    }
    label = hover;
  } else {
    label = SpareOrNewStatic(shown, WS_CHILD | SS_RIGHT, WS_EX_TRANSPARENT, rect, id);
    if (label == nullptr) return nullptr;
  }
  // The Create call for a hover label takes no extended style, so it is added here.
  label->ModifyStyleEx(0, WS_EX_TRANSPARENT);
  Adopt(label);
  RegisterControl(label, kControlValueText, name);
  FitLabelToText(label);
  return label;
}

// Puts the label left of the control column. With columnX_ at 150 and labelWidth_ at 120 it spans
// 20 to 140, and offset shifts it down from the cursor without moving the cursor.
CStatic *WDLayoutManager::AddSettingLabelAt(const std::string &name, const CString &text, int32_t offset,
                                            int32_t id, int32_t hoverStyle) {
  int32_t right = columnX_ - kLabelGap;
  int32_t top = cursorY_ + offset;
  return AddSettingLabel(name, text, CRect(right - labelWidth_, top, right, top + kLabelHeight), id,
                         hoverStyle);
}

// Keeps the right edge fixed and adjusts the left one, so labels of different lengths stay aligned
// against their controls.
void WDLayoutManager::FitLabelToText(CWnd *label) {
  if (label == nullptr) return;
  CString text = WindowText(label);
  CRect rect = RectInParent(label);
  int32_t textWidth = MeasureTextWidth(label, text, kMeasureRightAlign);
  if (textWidth > labelWidth_) {
    int32_t height = MeasureTextHeight(label, text, labelWidth_, kMeasureWrap | kMeasureRightAlign);
    label->MoveWindow(rect.right - labelWidth_, rect.top, labelWidth_, height);
    // A label that wraps pushes the following controls down by its extra height: 34 instead of 17
    // moves the cursor by 17.
    if (height > kLabelHeight) cursorY_ += height - kLabelHeight;
    return;
  }
  int32_t width = textWidth + kLabelTextPadding;
  label->MoveWindow(rect.right - width, rect.top, width, rect.Height());
}

// Shows the text as given. Unlike AddSettingLabel it appends no colon, so the caller supplies one
// if it is wanted.
void WDLayoutManager::SetLabelText(const std::string &name, const CString &text) {
  CWnd *label = FindCompanion(name, kLabelSuffix);
  if (label == nullptr) return;
  label->SetWindowText(text);
  FitLabelToText(label);
}

void WDLayoutManager::SetLabelTextForCode(uint32_t code, const CString &text) {
  std::string name;
  GetControlNameForCode(code, &name);
  SetLabelText(name, text);
}

// Raises the text slightly above the cursor line. Null means that the text could not be resolved
// or the label not created.
CStatic *WDLayoutManager::AddText(const std::string &name, const CString &text, bool localized) {
  if (auto *existing = dynamic_cast<CStatic *>(FindControl(name))) return existing;
  CString shown;
  if (!ResolveText(text, localized, &shown)) return nullptr;
  CStatic *label = AddLabelAt(shown, columnX_, kTextBack, columnWidth_, false);
  if (label) RegisterControl(label, kControlDecoration, name);
  return label;
}

CStatic *WDLayoutManager::AddTextBlockInRect(const std::string &name, const CString &text, const RECT &rect,
                                             bool localized) {
  // The suffix keeps a block's registry name apart from that of a control with the same base name.
  std::string blockName = name + kTextBlockSuffix;
  if (auto *existing = dynamic_cast<CStatic *>(FindControl(blockName))) return existing;
  CString shown;
  if (!ResolveText(text, localized, &shown)) return nullptr;
  CStatic *block = CreateLabel(shown, rect, false);
  if (block) RegisterControl(block, kControlDecoration, blockName);
  return block;
}

// With duplicate set, a name can have two blocks: the second call adds one under a further suffix,
// and later calls return that second one. Without it, the first block is returned.
CStatic *WDLayoutManager::AddTextBlockAt(const std::string &name, const CString &text, int32_t x,
                                         int32_t back, bool localized, bool bold, bool duplicate) {
  std::string blockName = name + kTextBlockSuffix;
  if (FindControl(blockName) != nullptr) {
    if (!duplicate) return dynamic_cast<CStatic *>(FindControl(blockName));
    blockName += kDuplicateSuffix;
    if (auto *existing = dynamic_cast<CStatic *>(FindControl(blockName))) return existing;
  }
  CString shown;
  if (parent_ == nullptr || !ResolveText(text, localized, &shown)) return nullptr;
  CRect client;
  parent_->GetClientRect(&client);
  // Leaves 10 free at the right edge: a client 400 wide with x at 10 gives a block 380 wide.
  CStatic *block = AddLabelAt(shown, x, back, client.Width() - x - kTextBlockRightInset, bold);
  if (block) RegisterControl(block, kControlDecoration, blockName);
  return block;
}

// The key is both the block's name and the text handed on for resolving.
CStatic *WDLayoutManager::AddTextBlock(const std::string &key, bool localized, bool bold, bool duplicate) {
  return AddTextBlockAt(key, CString(key.c_str()), kTextBlockLeft, 0, localized, bold, duplicate);
}

CStatic *WDLayoutManager::AddTextBlockWithText(const std::string &name, const CString &text, bool localized,
                                               bool bold, bool duplicate) {
  return AddTextBlockAt(name, text, kTextBlockLeft, 0, localized, bold, duplicate);
}

CStatic *WDLayoutManager::AddTextBlockForKey(const std::string &key) {
  return AddTextBlockAt(key, CString(key.c_str()), kTextBlockLeft, 0, true, false, true);
}

// The block is first laid out at the cursor, which fixes its height, and then moved to the bottom.
// The cursor keeps the advance from the first step. A repeated call places the existing block
// again from the parent's current height.
CStatic *WDLayoutManager::AddBottomTextBlock(const std::string &name, const CString &text, bool localized,
                                             bool bold) {
  CStatic *block = AddTextBlockWithText(name, text, localized, bold, false);
  if (block == nullptr) return nullptr;
  CRect client;
  parent_->GetClientRect(&client);
  CRect rect = RectInParent(block);
  block->MoveWindow(rect.left, client.bottom - kBottomTextInset - rect.Height(), rect.Width(), rect.Height());
  return block;
}

CStatic *WDLayoutManager::AddBottomTextBlockForKey(const std::string &key, bool localized, bool bold) {
  return AddBottomTextBlock(key, CString(key.c_str()), localized, bold);
}

CStatic *WDLayoutManager::AddCenteredTextBlock(const std::string &name, const CString &text, bool localized,
                                               bool centerVertically, bool centerHorizontally) {
  CStatic *block = AddTextBlockWithText(name, text, localized, false, false);
  if (block == nullptr) return nullptr;
  // Horizontal centring comes first; the vertical step reads the rect again and so keeps the new
  // left edge and width.
  if (centerHorizontally) SetTextBlockCentered(name, WindowText(block));
  if (centerVertically) {
    CRect client;
    parent_->GetClientRect(&client);
    CRect rect = RectInParent(block);
    block->MoveWindow(rect.left, (client.Height() - rect.Height()) / 2, rect.Width(), rect.Height());
  }
  return block;
}

// The arguments after stringId must match the placeholders of that string resource in type and
// order, since the compiler cannot check them. There is no lookup of an existing block here,
// unlike in the other text block methods.
CStatic *WDLayoutManager::AddResourceTextBlock(int32_t x, int32_t back, int32_t width, UINT stringId, ...) {
  CString format;
  if (parent_ == nullptr || !format.LoadString(stringId)) return nullptr;
  CString text;
  va_list args;
  va_start(args, stringId);
  text.FormatV(format, args);
  va_end(args);
  // Checked before the cursor moves, so an empty result leaves the layout unchanged.
  if (text.IsEmpty()) return nullptr;
  cursorY_ -= back;
  CStatic *block = CreateLabel(text, CRect(x, cursorY_, x + width, cursorY_ + kLineLabelHeight), false);
  if (block) RegisterControl(block, kControlDecoration, std::to_string(stringId) + kTextBlockSuffix);
  return block;
}

// Accepts the name with or without the text block suffix. Only the left edge and width are adapted
// to the new text; the top and height stay.
void WDLayoutManager::SetTextBlockCentered(const std::string &name, const CString &text) {
  std::string blockName = name;
  const std::string suffix = kTextBlockSuffix;
  if (!blockName.ends_with(suffix)) blockName += suffix;
  CWnd *block = FindControl(blockName);
  if (block == nullptr) return;
  block->SetWindowText(text);
  CRect client;
  parent_->GetClientRect(&client);
  CRect rect = RectInParent(block);
  int32_t width = MeasureTextWidth(block, text, 0);
  int32_t left = (client.Width() - width) / 2;
  // Text too wide for the margins fills the space between them. In a client 400 wide, a text of
  // 200 starts at 100, while one of 390 exceeds 380 and becomes 380 wide from 10.
  if (width > client.Width() - 2 * kTextBlockLeft) {
    left = kTextBlockLeft;
    width = client.Width() - 2 * kTextBlockLeft;
  }
  block->MoveWindow(left, rect.top, width, rect.Height());
}
