// Check boxes, push buttons, radio buttons and the buttons of tables.
#include <algorithm>
#include <cstdlib>

#include "app/layout/layout_manager.h"
#include "app/layout/layout_names.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_scalars.h"
#include "core/kv/kv_string.h"
#include "core/kv/kv_utilities.h"

namespace {

constexpr int32_t kRowGap = 8;
constexpr int32_t kLabelGap = 10;
constexpr int32_t kToggleHeight = 18;
constexpr int32_t kToggleExtraWidth = 3;
// Width kept for the indicator: it is added to the text when a box is fitted and taken off again
// when the text is wrapped.
constexpr int32_t kToggleTextPadding = 20;
constexpr int32_t kCheckboxLabelPadding = 18;
constexpr int32_t kCheckboxLabelMinLeft = 20;
constexpr int32_t kCheckboxRightInset = 20;
constexpr int32_t kPushButtonPadding = 20;
constexpr int32_t kPushButtonRightInset = 12;
constexpr int32_t kBesideGap = 8;
constexpr int32_t kBesideButtonWidth = 50;
constexpr int32_t kRadioAdvance = 29;
constexpr int32_t kRadioRowAdvance = 21;
constexpr int32_t kGroupLabelOffset = 3;
constexpr int32_t kDescriptionIndent = 20;
constexpr int32_t kDescriptionRightInset = 30;
constexpr int32_t kDefaultRadioLeft = 20;
constexpr int32_t kTableButtonGap = 5;
constexpr int32_t kTableButtonWidth = 20;
constexpr int32_t kTableButtonsAdvance = 13;
constexpr UINT kAddTitleString = 348;
constexpr UINT kRemoveTitleString = 349;
constexpr UINT kEditTitleString = 351;

CString ResourceText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// A value of a RadioChoiceInfo dictionary, null when absent.
KVTypeRef ChoiceValue(KVTypeRef choice, const char *key) {
  // The key object lives only for the lookup. Callers don't release the value they get back.
  KVStringRef keyObject = KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8);
  KVTypeRef value = KVDictionaryGetValue(choice, keyObject);
  KVRelease(keyObject);
  return value;
}

// Gives an empty string when the value can't be read as text, so callers test for emptiness and
// not for an error.
CString ChoiceText(KVTypeRef choice, const char *key) {
  const char *text = nullptr;
  char *toFree = nullptr;
  if (KVStringGetUTF8Text(ChoiceValue(choice, key), &text, &toFree) != 0 || text == nullptr) return CString();
  // The text is copied before toFree is released, because it may point into that buffer.
  CString result(text);
  free(toFree);
  return result;
}

// Falls back both for a missing value and for one that doesn't convert to 32 bits, whatever the
// conversion left in value.
int32_t ChoiceNumber(KVTypeRef choice, const char *key, int32_t fallback) {
  int32_t value = fallback;
  KVTypeRef number = ChoiceValue(choice, key);
  if (number == nullptr || !KVNumberGetValue(number, kKVNumberSInt32Type, &value)) return fallback;
  return value;
}

}  // namespace

// Builds one entry of the array that AddRadioChoices reads. With a descriptionControlId of -1 the
// key is left out, which AddRadioChoices reads as 0, and CreateTextAt then leaves the id of the
// text block alone.
int32_t CreateRadioChoiceInfo(KVTypeRef *out, const char *title, int32_t controlId, const char *description,
                              int32_t descriptionControlId) {
  if (out == nullptr || title == nullptr) return kParamErr;
  if (descriptionControlId == -1) {
    return KVCreateFormatted(nullptr, out, "{%ks=%s%ks=%i%ks=%s}", "title", title, "control_id", controlId,
                             "description", description);
  }
  return KVCreateFormatted(nullptr, out, "{%ks=%s%ks=%i%ks=%s%ks=%i}", "title", title, "control_id",
                           controlId, "description", description, "desc_control_id", descriptionControlId);
}

// Narrows a check box or radio button to its text and makes it taller when the text wraps. Returns
// the measured text height, or 0 for an empty text, which AddCheckbox takes as the standard
// height.
int32_t WDLayoutManager::FitToggleToText(CButton *button, const CString &text, bool rightAligned) {
  CRect rect = RectInParent(button);
  UINT flags = kMeasureWrap | (rightAligned ? kMeasureRightAlign : 0);
  int32_t textWidth = MeasureTextWidth(button, text, flags);
  // A text of 60 in a box of 203 gives a box of 80. The edge on the indicator's side stays put:
  // the right one when right-aligned, otherwise the left one. A text at least as wide as the box
  // keeps the width and wraps.
  if (!text.IsEmpty() && textWidth < rect.Width()) {
    if (rightAligned) {
      rect.left = rect.right - (textWidth + kToggleTextPadding);
    } else {
      rect.right = rect.left + textWidth + kToggleTextPadding;
    }
  }
  // The box breaks its text into lines beside the indicator, not across
  // its whole width.
  int32_t textRoom = std::max<int32_t>(rect.Width() - kToggleTextPadding, 1);
  // textRoom is at least 1, so a box narrower than the padding still measures with a positive
  // width.
  int32_t height = text.IsEmpty() ? 0 : MeasureTextHeight(button, text, textRoom, flags);
  // The height only grows: a text of 32 gives a box of 32, while one of 16 keeps the box as it
  // was.
  if (height > kToggleHeight) rect.bottom = rect.top + height;
  button->MoveWindow(rect.left, rect.top, rect.Width(), rect.Height());
  return height;
}

// A button already registered under the name is returned as it is, without moving the cursor.
// Otherwise the box is created, adopted, fitted to its text and registered, and the cursor moves
// below it even when the caller gave the place.
CButton *WDLayoutManager::AddCheckbox(const std::string &name, const CString &text, const RECT *rect,
                                      int32_t id, bool rightAligned) {
  if (auto *existing = dynamic_cast<CButton *>(FindControl(name))) return existing;
  if (parent_ == nullptr) return nullptr;
  CRect place;
  if (rect) {
    place = *rect;
  } else {
    place = CRect(columnX_, cursorY_, columnX_ + columnWidth_ + kToggleExtraWidth, cursorY_ + kToggleHeight);
    // Only the default place is kept 20 away from the parent's right edge; a rectangle from the
    // caller is taken as given.
    place.right = std::min<LONG>(place.right, ParentFrame().right - kCheckboxRightInset);
  }
  DWORD style = WS_CHILD | WS_TABSTOP | BS_MULTILINE | BS_AUTOCHECKBOX | (rightAligned ? BS_RIGHT : 0);
  CButton *box = SpareOrNewButton(text, style, place, id);
  if (box == nullptr) return nullptr;
  Adopt(box);
  int32_t height = FitToggleToText(box, text, rightAligned);
  RegisterControl(box, kControlCheckBox, name);
  // An empty text advances by 18 + 8 = 26, a wrapped one of 36 by 44.
  cursorY_ += (height > 0 ? height : kToggleHeight) + kRowGap;
  return box;
}

// Makes a check box that stands where a setting's label would, either at the column or,
// right-aligned, ending 10 to the left of it. Its name is the given name with the check box
// suffix.
CButton *WDLayoutManager::AddCheckboxLabel(const std::string &name, const CString &text, int32_t offset,
                                           bool rightAligned, int32_t id) {
  CString shown = text;
  AppendLabelColon(&shown);
  int32_t width = MeasureTextWidth(parent_, shown, 0) + kCheckboxLabelPadding;
  int32_t top = cursorY_ + offset;
  CRect place(columnX_, top, columnX_ + width, top + kToggleHeight);
  if (rightAligned) {
    int32_t right = columnX_ - kLabelGap;
    // With the column at 150, a width of 100 spans 40 to 140. A width of 130 would start at 10 and
    // is cut to start at 20, and the text then has to wrap.
    place = CRect(std::max(right - width, kCheckboxLabelMinLeft), top, right, top + kToggleHeight);
  }
  // AddCheckbox moves the cursor below the box, but this box stands in for a label and must not
  // use up a row.
  int32_t savedY = cursorY_;
  CButton *box = AddCheckbox(name + kCheckboxSuffix, shown, &place, id, rightAligned);
  cursorY_ = savedY;
  if (box == nullptr) return nullptr;
  CRect placed = RectInParent(box);
  int32_t growth = placed.Height() - kToggleHeight;
  // A wrapped box grows downwards, so it is moved up by half the growth to stay centred on its
  // one-line position: a height of 34 is 16 too much and moves it up by 8.
  if (growth > 0) box->MoveWindow(placed.left, placed.top - growth / 2, placed.Width(), placed.Height());
  return box;
}

// Only the top left corner of rect counts. The width comes from the text and the height from
// rowHeight_, so callers that need the real size must read it from the button.
CButton *WDLayoutManager::AddPushButton(const std::string &name, const CString &text, const RECT *rect,
                                        int32_t id) {
  if (auto *existing = dynamic_cast<CButton *>(FindControl(name))) return existing;
  if (parent_ == nullptr) return nullptr;
  CPoint topLeft = rect ? CPoint(rect->left, rect->top) : CPoint(columnX_, cursorY_);
  int32_t width = MeasureTextWidth(parent_, text, 0) + kPushButtonPadding;
  // A long text is cut off 12 before the parent's right edge instead of running past it.
  int32_t right = std::min<int32_t>(topLeft.x + width, ParentFrame().right - kPushButtonRightInset);
  CButton *button =
      SpareOrNewButton(text, WS_CHILD | WS_TABSTOP, CRect(topLeft.x, topLeft.y, right, topLeft.y + rowHeight_), id);
  if (button == nullptr) return nullptr;
  Adopt(button);
  RegisterControl(button, kControlDecoration, name);
  // A button placed by the caller leaves the cursor alone, unlike a check box.
  if (rect == nullptr) cursorY_ += rowHeight_ + kRowGap;
  return button;
}

// Puts a push button to the right of a property's control, or returns null when the property has
// none. The text is also the button's name, so a second call with the same text returns the first
// button.
CButton *WDLayoutManager::AddButtonBesideProperty(uint32_t code, int32_t id, const CString &text, int32_t dx,
                                                  int32_t dy) {
  CWnd *control = FindControlForCode(code);
  if (control == nullptr) return nullptr;
  CRect beside = RectInParent(control);
  int32_t left = beside.right + dx + kBesideGap;
  int32_t top = beside.top + dy;
  CRect place(left, top, left + kBesideButtonWidth, top + rowHeight_);
  return AddPushButton(text.ToUtf8(), text, &place, id);
}

// The common part of the radio builders. It leaves the cursor to them, since each advances
// differently. The name comes from the title, so a title used twice in one layout gives the same
// button again. extraStyle carries the group and tab stop bits of a group's first button.
CButton *WDLayoutManager::CreateRadio(const CString &title, const RECT *rect, int32_t id, DWORD extraStyle) {
  std::string name = title.ToUtf8() + kButtonSuffix;
  if (auto *existing = dynamic_cast<CButton *>(FindControl(name))) return existing;
  if (parent_ == nullptr) return nullptr;
  CRect place =
      rect ? CRect(*rect)
           : CRect(columnX_, cursorY_, columnX_ + columnWidth_ + kToggleExtraWidth, cursorY_ + kToggleHeight);
  CButton *radio = SpareOrNewButton(title, WS_CHILD | BS_MULTILINE | BS_AUTORADIOBUTTON | extraStyle, place, id);
  if (radio == nullptr) return nullptr;
  Adopt(radio);
  FitToggleToText(radio, title, false);
  RegisterControl(radio, kControlDecoration, name);
  return radio;
}

CButton *WDLayoutManager::AddRadioButton(const CString &title, const RECT *rect, int32_t id) {
  CButton *radio = CreateRadio(title, rect, id, 0);
  // The step is fixed, so it doesn't follow a title that wraps, and it is also taken for an
  // existing button or a given rectangle.
  if (radio) cursorY_ += kRadioAdvance;
  return radio;
}

// titles and ids run in parallel; when their lengths differ nothing is added at all.
void WDLayoutManager::AddRadioGroup(const CString &groupLabel, const std::vector<CString> &titles,
                                    const std::vector<int32_t> &ids, int32_t spacing) {
  if (titles.size() != ids.size() || parent_ == nullptr) return;
  if (!groupLabel.IsEmpty()) AddSettingLabelAt(groupLabel.ToUtf8(), groupLabel, kGroupLabelOffset, -1, 0);
  for (size_t i = 0; i < titles.size(); ++i) {
    bool first = i == 0;
    // WS_GROUP on the first button starts a new group, which keeps these buttons from clearing the
    // choice in a group above. The tab stop is given to the first button only.
    CButton *radio = CreateRadio(titles[i], nullptr, ids[i], first ? WS_GROUP | WS_TABSTOP : 0);
    if (radio && first) radio->SetCheck(BST_CHECKED);
    // Three titles with a spacing of 4 advance by 3 * 25, and the gap after the loop makes it 83.
    cursorY_ += spacing + kRadioRowAdvance;
  }
  cursorY_ += kRowGap;
}

// Creates a text at a free position and restores the cursor, so the caller decides how much room
// it takes. An id of 0 means that no fixed id is set.
CStatic *WDLayoutManager::CreateTextAt(const CString &text, int32_t x, int32_t y, int32_t width, UINT id) {
  int32_t savedY = cursorY_;
  CStatic *block = CreateLabel(text, CRect(x, y, x + width, y + kToggleHeight), false);
  cursorY_ = savedY;
  if (block && id != 0) SetFixedId(block, id);
  return block;
}

// Adds radio buttons with an optional description under each. Anything but a filled array adds
// nothing. The column is changed for the run of the method and must be restored before it returns,
// or later rows would be placed in it.
void WDLayoutManager::AddRadioChoices(const CString &groupLabel, KVTypeRef choices, int32_t spacing,
                                      int32_t left) {
  int32_t count = KVIsArray(choices) ? KVArrayGetCount(choices) : 0;
  if (count == 0 || parent_ == nullptr) return;
  int32_t savedX = columnX_;
  int32_t savedWidth = columnWidth_;
  bool labelled = !groupLabel.IsEmpty();
  if (labelled) AddSettingLabelAt(groupLabel.ToUtf8(), groupLabel, kGroupLabelOffset, -1, 0);
  // An explicit left wins; otherwise a labelled group stays in its column and an unlabelled one
  // starts at 20.
  int32_t x = left != 0 ? left : (labelled ? columnX_ : kDefaultRadioLeft);
  SetCursorX(x);
  // Without a label the buttons may use the parent's width: in a parent of 400 with x at 20 the
  // column becomes 370.
  if (!labelled) SetColumnWidth(parentWidth_ - x - kLabelGap);
  int32_t descriptionLeft = x + kDescriptionIndent;
  int32_t descriptionWidth = columnWidth_ - left - kDescriptionRightInset;

  // The tallest description so far sets the step between rows. Descriptions of 18, 36 and 18 with
  // a spacing of 4 advance by 43, 61 and 39: the last row counts just its own description and no
  // spacing.
  int32_t tallest = 0;
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef choice = KVArrayGetValueAtIndex(choices, i);
    CString title = ChoiceText(choice, "title");
    bool first = i == 0;
    CButton *radio = CreateRadio(title, nullptr, ChoiceNumber(choice, "control_id", -1),
                                 first ? WS_GROUP | WS_TABSTOP : 0);
    if (radio && first) radio->SetCheck(BST_CHECKED);
    int32_t descriptionHeight = 0;
    CString description = ChoiceText(choice, "description");
    if (!description.IsEmpty()) {
      CStatic *block =
          CreateTextAt(description, descriptionLeft, cursorY_ + kRadioRowAdvance, descriptionWidth,
                       static_cast<UINT>(ChoiceNumber(choice, "desc_control_id", 0)));
      if (block) {
        // The name is built from the title, so the description can be found from the title of its
        // choice.
        RegisterControl(block, kControlDecoration, title.ToUtf8() + kTextBlockSuffix);
        descriptionHeight = RectInParent(block).Height();
      }
    }
    tallest = std::max(tallest, descriptionHeight);
    bool last = i == count - 1;
    cursorY_ += kRadioRowAdvance + (last ? descriptionHeight : tallest + spacing);
  }
  cursorY_ += kRowGap;
  SetCursorX(savedX);
  SetColumnWidth(savedWidth);
}

// Puts Add and Remove side by side under the table's left edge and Edit under its right edge. An
// id of 0 leaves that button out, and an unknown table name adds nothing.
void WDLayoutManager::AddTableButtons(const std::string &name, UINT addId, UINT removeId, UINT editId) {
  CWnd *control = FindControl(name);
  if (control == nullptr) return;
  CRect table = RectInParent(control);
  int32_t top = table.bottom + kTableButtonGap;
  CRect addPlace(table.left, top, table.left + kTableButtonWidth, top + rowHeight_);
  CButton *add = nullptr;
  if (addId != 0) {
    add = AddPushButton(name + kAddButtonSuffix, ResourceText(kAddTitleString), &addPlace,
                        static_cast<int32_t>(addId));
  }
  if (removeId != 0) {
    CRect removePlace = addPlace;
    // AddPushButton sizes Add by its text, so its real width is read back here. Without Add,
    // Remove takes its place.
    if (add) removePlace.OffsetRect(RectInParent(add).Width(), 0);
    CButton *remove = AddPushButton(name + kRemoveButtonSuffix, ResourceText(kRemoveTitleString),
                                    &removePlace, static_cast<int32_t>(removeId));
    // Remove takes over Add's width, so that the pair looks even.
    if (remove && add) {
      CRect placed = RectInParent(remove);
      remove->MoveWindow(placed.left, placed.top, RectInParent(add).Width(), placed.Height());
    }
  }
  if (editId != 0) {
    // Edit's width is known only once it exists, so it is created at Add's place and then moved
    // until its right edge meets the table's.
    CButton *edit = AddPushButton(name + kEditButtonSuffix, ResourceText(kEditTitleString), &addPlace,
                                  static_cast<int32_t>(editId));
    if (edit) {
      CRect placed = RectInParent(edit);
      edit->MoveWindow(table.right - placed.Width(), placed.top, placed.Width(), placed.Height());
    }
  }
  // The buttons were placed by rectangle and didn't move the cursor, so their row is added here,
  // whichever of them were asked for.
  cursorY_ += rowHeight_ + kTableButtonsAdvance;
}
