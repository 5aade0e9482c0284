// WDLayoutManager: the run-time layout of pages and code-built dialogs.
//
// A page attaches a manager to its window and calls "add" operations one
// after another; each creates child windows at the layout cursor (or in a
// rectangle the caller gives), moves the cursor down and registers the new
// windows under names, so that later calls find them again by name or by
// property code. Geometry is in pixels of the parent's client area; "x" is
// the column x, "y" the cursor y and "W" the column width.
//
// Ownership: every window a factory creates belongs to the manager and is
// deleted by RemoveControl, DestroyAllControls, Attach, Reset or the
// destructor. The parent and the session are never owned.
//
// GUI thread only; the automatic id counter is program-wide and unlocked.
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/kv/kv_object.h"
#include "platform/ui/ui.h"

class BaseStationConfigWin;
struct PropertyDescriptor;

// What a registered window is, as loading and storing values read it.
enum ControlKind : int32_t {
  kControlDecoration = 0,  // the parent, texts, lines, push and radio buttons, images, arrows, bars
  kControlNumberField = 1,
  kControlValueText = 3,  // read-only value texts and setting labels
  kControlPopupList = 6,
  kControlComboBox = 7,
  kControlCheckBox = 8,
  kControlDateTime = 9,
  kControlList = 12,
};

struct LayoutEntry {
  CWnd *window = nullptr;
  int32_t kind = kControlDecoration;
  std::string name;
};

// Flags of the text measuring functions.
constexpr UINT kMeasureWrap = 0x1;        // break lines at the width
constexpr UINT kMeasureRightAlign = 0x2;  // right-aligned text (measures as left-aligned)

// Automatic window ids: one counter for every manager of the program.
constexpr UINT kFirstAutomaticId = 12676;
constexpr UINT kLastAutomaticId = 28671;  // callers' fixed ids start above
// The id of separator lines, which nothing addresses.
constexpr UINT kSeparatorLineId = 0xFFFF;
// A value that cannot be read or written as the control's kind.
constexpr int32_t kNotConvertibleErr = -15;
// The registry name of the attached parent.
inline constexpr char kParentViewName[] = "_myParentView";

// One choice of WDLayoutManager::AddRadioChoices: a new dictionary {title,
// control_id, description, desc_control_id unless it is -1} in *out.
// kParamErr when out or title is null.
int32_t CreateRadioChoiceInfo(KVTypeRef *out, const char *title, int32_t controlId, const char *description,
                              int32_t descriptionControlId);

class WDLayoutManager {
 public:
  WDLayoutManager();
  // Destroys every control (the parent is not destroyed).
  ~WDLayoutManager();
  WDLayoutManager(const WDLayoutManager &) = delete;
  WDLayoutManager &operator=(const WDLayoutManager &) = delete;

  // ---- Binding ----
  // Destroys the controls made so far, takes the parent's client width and
  // starts the column at leftMargin and the cursor at topMargin. A null
  // parent only clears the parent.
  void Attach(CWnd *parent, int32_t leftMargin, int32_t topMargin);
  // Starts the layout again on the attached parent; column width and row
  // height are kept.
  void Reset();
  virtual void SetConfigWin(BaseStationConfigWin *session);
  BaseStationConfigWin *ConfigWin() const { return session_; }
  CWnd *Parent() const { return parent_; }

  // ---- Cursor and column ----
  void AddVerticalSpace(int32_t dy) { cursorY_ += dy; }
  int32_t SetCursorY(int32_t y);
  int32_t SetCursorX(int32_t x);
  // Widens the label column by pixels to the left, wherever the column
  // starts, until the next Attach.
  void WidenLabelColumn(int32_t pixels);
  int32_t SetColumnWidth(int32_t width);
  int32_t SetFullColumnWidth();
  void Indent() { SetCursorX(columnX_ + kIndentStep); }
  void Outdent() { SetCursorX(columnX_ - kIndentStep); }
  void SetPasswordEntryFlag(bool flag) { passwordEntry_ = flag; }
  int32_t CursorY() const { return cursorY_; }
  int32_t ColumnX() const { return columnX_; }
  int32_t ColumnWidth() const { return columnWidth_; }
  int32_t HalfColumnWidth() const { return halfColumnWidth_; }
  int32_t LabelWidth() const { return labelWidth_; }
  int32_t RowHeight() const { return rowHeight_; }
  int32_t ParentWidth() const { return parentWidth_; }
  const std::vector<LayoutEntry> &Registry() const { return registry_; }

  // ---- Lookup (null or false when absent) ----
  CWnd *FindControl(const std::string &name) const;
  // The first name, in creation order, whose window has the full id.
  bool GetControlNameForId(UINT id, std::string *name) const;
  // That of the code's window id, else the code's four characters.
  void GetControlNameForCode(uint32_t code, std::string *name) const;
  CWnd *FindControlForCode(uint32_t code) const;
  CWnd *FindCompanionForCode(uint32_t code, const char *suffix) const;
  CWnd *FindCompanion(const std::string &name, const char *suffix) const;
  CWnd *FindLabel(uint32_t code) const;
  CWnd *FindErrorArrow(uint32_t code) const;
  CWnd *FindVerifyLabel(uint32_t code) const;
  CWnd *FindVerifyField(uint32_t code) const;
  CWnd *FindAddButton(uint32_t code) const;
  CWnd *FindRemoveButton(uint32_t code) const;
  CWnd *FindImportButton(uint32_t code) const;
  CWnd *FindEditButton(uint32_t code) const;
  CWnd *FindTimeUnitPopup(uint32_t code) const;
  CWnd *FindIPv4NetworkPopup(uint32_t code) const;
  CWnd *FindIPv4ThirdOctetText(uint32_t code) const;
  CWnd *FindTextBlock(const std::string &key, bool duplicate) const;
  CWnd *FindAnyControlForCode(uint32_t code) const;
  bool FindEntry(const std::string &name, LayoutEntry *entry) const;
  static bool IsPropertyControlName(const std::string &name);
  // The fixed ids of a table property's buttons; unknown codes leave the
  // outputs untouched.
  static void GetTableButtonIds(uint32_t code, UINT *add, UINT *remove, UINT *edit);

  // ---- Groups ----
  void EnableControl(const std::string &name, bool enable);
  void EnableProperty(uint32_t code, bool enable);
  void ShowProperty(uint32_t code, bool show);
  void HideProperty(uint32_t code, bool hide);
  void EnablePropertyWithUnit(uint32_t code, bool enable);

  // ---- Removal ----
  void RemoveControl(const std::string &name);
  void RemoveErrorArrow(const std::string &name);
  void RemoveErrorArrowForCode(uint32_t code);
  void DestroyAllControls();
  // Destroys the spares a Reset kept during a refill (layout_refill.h) that
  // no factory took back.
  void DropSpares();
  void TruncateLayout(const std::string &name, bool includeNamed);
  void TruncateAfterControl(const std::string &name, bool includeNamed);
  void TruncateAfterControlId(UINT id, bool includeNamed);
  void TruncateAfterProperty(uint32_t code, bool includeNamed);

  // ---- Texts ----
  // Not registered; the caller registers it.
  CStatic *CreateLabel(const CString &text, const RECT &rect, bool bold);
  CStatic *AddLabelAt(const CString &text, int32_t x, int32_t back, int32_t width, bool bold);
  // hoverStyle < 1: a right-aligned static with the id; 1-3: a setting label
  // that carries the id as its property code and takes an automatic id.
  CStatic *AddSettingLabel(const std::string &name, const CString &text, const RECT &rect, int32_t id,
                           int32_t hoverStyle);
  CStatic *AddSettingLabelAt(const std::string &name, const CString &text, int32_t offset, int32_t id,
                             int32_t hoverStyle);
  CStatic *AddText(const std::string &name, const CString &text, bool localized);
  CStatic *AddTextBlockInRect(const std::string &name, const CString &text, const RECT &rect, bool localized);
  CStatic *AddTextBlockAt(const std::string &name, const CString &text, int32_t x, int32_t back,
                          bool localized, bool bold, bool duplicate);
  CStatic *AddTextBlock(const std::string &key, bool localized, bool bold, bool duplicate);
  CStatic *AddTextBlockWithText(const std::string &name, const CString &text, bool localized, bool bold,
                                bool duplicate);
  CStatic *AddTextBlockForKey(const std::string &key);
  CStatic *AddBottomTextBlock(const std::string &name, const CString &text, bool localized, bool bold);
  CStatic *AddBottomTextBlockForKey(const std::string &key, bool localized, bool bold);
  CStatic *AddCenteredTextBlock(const std::string &name, const CString &text, bool localized,
                                bool centerVertically, bool centerHorizontally);
  // The string resource formatted with the arguments (as CString::Format).
  CStatic *AddResourceTextBlock(int32_t x, int32_t back, int32_t width, UINT stringId, ...);
  void SetTextBlockCentered(const std::string &name, const CString &text);
  void FitLabelToText(CWnd *label);
  void SetLabelText(const std::string &name, const CString &text);
  void SetLabelTextForCode(uint32_t code, const CString &text);
  static void AppendLabelColon(CString *text);
  static int32_t MeasureTextHeight(const CWnd *window, const CString &text, int32_t width, UINT flags);
  static int32_t MeasureTextWidth(const CWnd *window, const CString &text, UINT flags);
  static int32_t FitWindowHeightToText(CWnd *window, const CString &text, UINT flags);

  // ---- Buttons ----
  // rect null: at the cursor. id -1: an automatic id.
  CButton *AddCheckbox(const std::string &name, const CString &text, const RECT *rect, int32_t id,
                       bool rightAligned);
  CButton *AddCheckboxLabel(const std::string &name, const CString &text, int32_t offset, bool rightAligned,
                            int32_t id);
  CButton *AddPushButton(const std::string &name, const CString &text, const RECT *rect, int32_t id);
  CButton *AddButtonBesideProperty(uint32_t code, int32_t id, const CString &text, int32_t dx, int32_t dy);
  CButton *AddRadioButton(const CString &title, const RECT *rect, int32_t id);
  void AddRadioGroup(const CString &groupLabel, const std::vector<CString> &titles,
                     const std::vector<int32_t> &ids, int32_t spacing);
  // choices: an array of RadioChoiceInfo dictionaries (CreateRadioChoiceInfo).
  void AddRadioChoices(const CString &groupLabel, KVTypeRef choices, int32_t spacing, int32_t left);
  void AddTableButtons(const std::string &name, UINT addId, UINT removeId, UINT editId);

  // ---- Popups ----
  // keepItems: a popup taken back from a refill keeps its items, none
  // selected, for a fill from a choice list that follows at once.
  CComboBox *AddPopup(const std::string &name, bool dropDownList, const RECT *rect, int32_t id, bool sorted,
                      bool keepItems = false);
  CComboBox *AddLabeledPopup(const std::string &name, const CString &label, bool dropDownList,
                             const RECT *rect, int32_t id, bool sorted);

  // A date-time picker of the caller's style in the rect, left hidden.
  CDateTimeCtrl *AddDateTimePicker(const std::string &name, DWORD style, const RECT &rect, int32_t id);
  // A report list 140 tall with full-row selection; with a label, the
  // column moves right of the label for this control.
  CListCtrl *AddListControl(const std::string &name, const CString &label, int32_t id);

  // ---- Lines, progress bars, images, error arrows, number fields ----
  CStatic *AddSeparatorLine(int32_t x1, int32_t x2, const std::string &name);
  CStatic *AddSeparator(const std::string &name);
  CStatic *AddSeparatorForCode(uint32_t code);
  CProgressCtrl *AddProgressBarInRect(const std::string &name, const RECT *rect, int32_t id);
  CProgressCtrl *AddProgressBar(const std::string &name, int32_t width, int32_t id);
  // A PNG picture resource of resourceType, scaled; null when it cannot be
  // loaded. No rect: centred horizontally at the cursor.
  CStatic *AddImage(const std::string &name, const char16_t *resourceName, const char16_t *resourceType,
                    const RECT *rect, int32_t id, double scaleX, double scaleY);
  CStatic *AddImageBesideProperty(uint32_t code, const char16_t *resourceName, const char16_t *resourceType,
                                  int32_t id, int32_t dy);
  // The Ethernet ports of the station's port status (bsPS) at y.
  void AddPortStatusImage(int32_t y, bool ok);
  CStatic *AddErrorArrow(const std::string &name, POINT point, int32_t id);
  CStatic *AddErrorArrowForCode(uint32_t code, bool beside, int32_t dx, int32_t dy, int32_t id);
  // firstId -1: ids from the automatic counter.
  void AddNumberFieldRow(const std::string &name, const RECT *rect, int32_t count, int32_t firstId);

  // ---- Property-bound controls ----
  // The control of a property by its editor kind (0: the descriptor's),
  // named by the key path, with the path's code as window id and its label;
  // load reads the current value, fill adds the popup's choices. Null for an
  // unknown code and for kinds without a control of their own here.
  CWnd *AddPropertyControl(const std::string &keyPath, int32_t editorKind, bool load, bool fill,
                           int32_t hoverStyle, bool checkboxLabel, const CString &labelText);
  CWnd *AddPropertyControlByName(const std::string &keyPath, bool load, bool fill, int32_t hoverStyle,
                                 bool checkboxLabel);
  CWnd *AddPropertyControlByCode(uint32_t code, bool load, bool fill, int32_t hoverStyle, bool checkboxLabel);
  CWnd *AddPropertyControlByCodeEx(uint32_t code, int32_t editorKind, bool load, bool fill,
                                   int32_t hoverStyle, bool checkboxLabel, const CString &labelText);
  // Null unless the setting applies to the session's station.
  CWnd *AddPropertyIfPresent(const std::string &keyPath, bool load, bool fill, int32_t hoverStyle,
                             bool checkboxLabel);
  CWnd *AddPropertyIfPresentByCode(uint32_t code, bool load, bool fill, int32_t hoverStyle,
                                   bool checkboxLabel);
  CWnd *AddPropertyLabel(uint32_t code, int32_t offset, int32_t hoverStyle, bool checkboxLabel,
                         const CString &labelText);
  CComboBox *AddPopupWithCheckboxLabel(const std::string &name, const CString &labelText, bool dropDownList,
                                       const RECT *rect, int32_t labelId, int32_t popupId);
  // descriptor: the property's, or null for a field of no property.
  CEdit *AddTextField(const std::string &name, const CString &labelText, const PropertyDescriptor *descriptor,
                      bool localizeLabel, int32_t hoverStyle, bool checkboxLabel);
  CEdit *AddPropertyTextField(const std::string &keyPath, bool load, int32_t hoverStyle, bool checkboxLabel,
                              const CString &labelText);
  CEdit *AddTextFieldForDescriptor(const std::string &keyPath, const PropertyDescriptor *descriptor,
                                   int32_t hoverStyle, bool checkboxLabel);
  CEdit *AddPropertyTextFieldByCode(uint32_t code, bool load, int32_t hoverStyle, bool checkboxLabel,
                                    const CString &labelText);
  CStatic *AddLabeledValue(int32_t id, const std::string &name, const CString &labelText,
                           const CString &valueText, int32_t hoverStyle);
  CStatic *AddPropertyLabeledText(const std::string &keyPath, const CString &text, int32_t hoverStyle);
  CStatic *AddPropertyLabeledTextByCode(uint32_t code, const CString &text, int32_t hoverStyle);
  CStatic *AddPropertyReadOnly(const std::string &keyPath, bool load, int32_t hoverStyle);
  CStatic *AddPropertyReadOnlyByCode(uint32_t code, bool load, int32_t hoverStyle);
  CEdit *AddDurationField(const std::string &keyPath, bool load, int32_t hoverStyle);
  // The list of a table property with its label and Add, Remove and Edit
  // buttons; the status tables (bsSS, syIg, sySt) centred, without either.
  CListCtrl *AddPropertyTable(uint32_t code, int32_t hoverStyle);
  // The table's columns; the last one takes what the others leave.
  void SetupTableColumns(uint32_t code, CListCtrl *list);
  // The status tables as tables; other codes give null.
  CWnd *AddCompoundProperty(uint32_t code, bool load, int32_t hoverStyle);
  // Popup choices from the session's choice list at the key path (a code, or
  // a code under one radio or every radio): numbers with a display text,
  // never the group separator.
  static void FillPopupFromChoiceList(BaseStationConfigWin *session, CComboBox *popup,
                                      const std::string &keyPath, bool allValues);
  // Both fill by the key path the popup was built on (its code or window id
  // finds it); the refresh keeps the selected value, else the default's,
  // and keeps the station's own item (AddStationValueChoice), selected as it was.
  void FillPopupForCode(uint32_t code, bool allValues);
  void RefreshPopupChoices(uint32_t code);
  static void FillTimeUnitPopup(CComboBox *popup);

  // ---- Compound builders ----
  // The speed popup (kInternetSpeedPopupId) and its presets' item data.
  CComboBox *AddInternetSpeedPopup(const std::string &name);
  // Under the popup: the preset's rates as read-only rows, or for
  // kSpeedPresetCustom the two rate fields.
  void AddInternetSpeedDetails(int32_t preset);
  // A number field (id = code) and its ".Unit" popup of kilobits or megabits
  // per second, sharing the speed popup's width (the column's without it).
  CEdit *AddRateField(uint32_t code, bool load);
  // The private-network popup, the third-octet field and the host field (for
  // bsGD the range text instead) named after the property's display name.
  CComboBox *AddIPv4NetworkFields(uint32_t code, bool load, int32_t popupId, int32_t thirdOctetId,
                                  int32_t hostId);
  // The read or parse error of the property's address.
  int32_t LoadIPv4NetworkFields(uint32_t code, int32_t popupId, int32_t thirdOctetId, int32_t hostId);
  // The network part as a labelled value and a field for the last octet
  // (address in host byte order).
  CEdit *AddIPv4HostFields(const std::string &labelKey, const std::string &name, uint32_t address,
                           bool separateThirdOctet, int32_t hostId, int32_t hoverStyle);
  // The editor of an address property whose network comes from the DHCP
  // range; the host field always shows the current value.
  CEdit *AddIPv4HostProperty(uint32_t code, bool load, int32_t hoverStyle);
  CStatic *AddDHCPRangeFields(uint32_t code);
  // Two address fields side by side, each half the column.
  CEdit *AddIPv4FieldPair(uint32_t firstCode, uint32_t secondCode, bool load, int32_t hoverStyle);
  // The property's control with the current value of currentCode as its cue
  // banner.
  CWnd *AddPropertyWithCurrentValue(uint32_t code, uint32_t currentCode, bool load, int32_t hoverStyle);
  CWnd *AddDNSPropertyWithCurrentValue(uint32_t code, uint32_t currentCode, bool load, int32_t hoverStyle);
  void AddPasswordPropertyPair(const std::string &keyPath, bool load);
  // True, and nothing built, when the setting is valid; otherwise its error
  // text and the control that corrects it, and false.
  bool AddValidationErrorEditor(const std::string &keyPath);
  bool AddValidationErrorEditorByCode(uint32_t code);
  // Builds or updates the progress area of a disk erase, archive or
  // migration (operation kDiskEraseOperation ...) from the status a station
  // reported (null: none yet). Never trusts the numbers in it.
  void ShowDiskTaskProgress(KVTypeRef status, uint32_t operation);

  // ---- What the controls showed when filled ----
  // True while every control a store of the code reads shows what it showed
  // when the manager last filled it from the session (or last stored it),
  // and the user clicked or chose nothing there (NoteUserChoice): nothing is
  // written. False for a property the manager never filled.
  bool ShowsAsFilled(uint32_t code) const;
  // Takes what the code's controls show now as what they were filled with.
  void RememberShown(uint32_t code);
  // A click or a choice the user made in the window: the properties stored
  // from it no longer show as filled, even where the window shows what it
  // was filled with, until they are filled or stored again.
  void NoteUserChoice(HWND window);

  // ---- Loading values (the session's read error, 0 on success) ----
  int32_t LoadProperty(uint32_t code);
  int32_t LoadTextFieldByName(const std::string &keyPath);
  int32_t LoadTextProperty(uint32_t code);
  int32_t LoadIntegerTextProperty(uint32_t code);
  int32_t LoadAddressTextProperty(uint32_t code);
  int32_t LoadCheckboxByName(const std::string &keyPath);
  int32_t LoadCheckboxProperty(uint32_t code);
  int32_t LoadValueTextProperty(uint32_t code);
  int32_t LoadDurationProperty(uint32_t code);
  int32_t LoadPopupByName(const std::string &keyPath);
  int32_t LoadPopupProperty(uint32_t code);
  // The field's text, and as its cue banner hintText or, when that is
  // empty, the text of currentCode.
  int32_t LoadTextFieldWithCurrentHint(uint32_t code, uint32_t currentCode, const CString &hintText);
  // kNotFoundErr without the speed popup.
  int32_t SelectInternetSpeedPreset();

  // ---- Storing values as pending edits (the session's write error) ----
  int32_t StoreProperty(uint32_t code);
  // StoreProperty of a box shown under the leader's box, which shows it off
  // while the leader is off. With the leader off as filled the box shows the
  // leader, not a choice: chosen (the user's last choice of the box, the
  // station's value until the user turns it) is stored in its place.
  int32_t StoreFollowingBox(uint32_t code, uint32_t leader, bool chosen);
  // Every enabled property control, in creation order; the first error.
  int32_t StoreAllProperties();
  int32_t StorePopupProperty(uint32_t code);
  int32_t StoreIntegerTextProperty(uint32_t code);
  int32_t StoreTextProperty(uint32_t code);
  int32_t StoreCheckboxProperty(uint32_t code);
  int32_t StoreDurationProperty(uint32_t code);
  int32_t StoreIPv4HostProperty(uint32_t code);
  // Host byte order; 0 when parts are missing or do not form an address.
  uint32_t ComposeIPv4Address(uint32_t code);
  int32_t StoreComposedIPv4Property(uint32_t code);
  // kNotFoundErr without the speed popup or a rate's unit popup.
  int32_t StoreInternetSpeedPreset();

  // ---- Comparing and checking ----
  bool GetChangedControlValue(uint32_t code, uint32_t *value);
  bool GetChangedControlByte(uint32_t code, uint8_t *value);
  bool PasswordFieldsMatch(uint32_t code, CString *text);
  // True when acceptable, else false with the error text.
  bool ValidatePasswordPair(uint32_t code, CString *password, CString *errorText, bool required);
  // True when the field's text is acceptable, else false with the error
  // text: an empty field, a mismatched password pair, a malformed address.
  bool ValidateTextField(uint32_t code, CString *errorText);
  // The validations above; a failure's text is shown in an alert without
  // Cancel. True when acceptable.
  bool CheckTextField(uint32_t code);
  bool CheckPasswordPair(uint32_t code, CString *password, bool required);

  // ---- Validation texts ----
  // The display text of a validation error key: "raNm.A" the generic text
  // with the setting's label; a longer key the text of its problem, whose
  // code goes to *namedCode when the problem has its own description.
  // kAbsentErr and an empty text when there is none.
  int32_t GetValidationErrorText(uint32_t code, const std::string &key, std::string *text,
                                 uint32_t *namedCode) const;
  // The session's validation error of the code: its key and display text;
  // kAbsentErr when the setting is valid.
  int32_t GetValidationError(uint32_t code, std::string *text, std::string *key, uint32_t *namedCode) const;
  bool GetValidationErrorProperty(uint32_t code, uint32_t *namedCode) const;
  // The problem code of a key of at least 9 characters (its characters from
  // position 5 on) when that problem has a description of its own.
  static bool ParseErrorKeyProperty(const std::string &key, uint32_t *code);

  // Registers a window (every factory ends here); the parent goes into the
  // registry only.
  void RegisterControl(CWnd *window, int32_t kind, const std::string &name);
  // Gives a window the manager made a fixed id; its automatic id is free again.
  void SetFixedId(CWnd *window, UINT id);

  static constexpr int32_t kIndentStep = 20;

 private:
  // The window id for a caller's id; -1 takes the next automatic id.
  static UINT ResolveId(int32_t id);
  // Creation common to every factory: the parent's font, shown.
  void Adopt(CWnd *window);
  CFont *ParentFont() const;
  CFont *BoldFont();
  // The control of a property: the child of the parent with the code as id.
  CWnd *ControlById(uint32_t code) const;
  // The key path registered for the code (its four characters when none).
  std::string NameForCode(uint32_t code) const;
  int32_t ProductId() const;
  // Forgets a window under every name and entry and deletes it.
  void RemoveWindow(CWnd *window);
  // Destroys and deletes a window the manager made and frees its automatic
  // id, also when the window went with its parent already.
  void DeleteControl(CWnd *window);
  // The parent's rectangle in its own parent's client coordinates (its
  // screen rectangle for a top-level parent).
  CRect ParentFrame() const;
  // The window's rectangle in the parent's client coordinates.
  CRect RectInParent(const CWnd *window) const;
  // Text of a localized key, or the text itself; false: create nothing.
  static bool ResolveText(const CString &text, bool localized, CString *out);
  void RegisterRoot();
  // Grows a check box or radio button to its wrapped text and shrinks it to
  // a shorter one; the measured text height, 0 when it cannot be measured.
  int32_t FitToggleToText(CButton *button, const CString &text, bool rightAligned);
  CButton *CreateRadio(const CString &title, const RECT *rect, int32_t id, DWORD extraStyle);
  // A wrapped text block of the parent's font at (x, y), width wide; not
  // registered, the cursor untouched.
  CStatic *CreateTextAt(const CString &text, int32_t x, int32_t y, int32_t width, UINT id);
  // The "." and third-octet texts right of a network prefix at prefixRight,
  // the octet octetWidth wide; the right edge of the last dot.
  int32_t AddThirdOctetTexts(const std::string &name, int32_t prefixRight, int32_t top, uint32_t thirdOctet,
                             int32_t octetWidth);
  // A digits-only field of at most three characters, 36 wide.
  CEdit *AddOctetField(const std::string &name, int32_t left, int32_t top, int32_t id, const CString &text);
  // ---- Spares of a refill (layout_spares.cpp) ----
  // Reset during a refill: the registered controls become spares, under id 0
  // until taken back.
  void KeepAsSpares();
  // The first spare when it is a control of that class, style (its shown
  // and enabled bits aside), extended style and id (-1: an automatic one),
  // with its id back; else null, and no spare is taken back any more.
  CWnd *TakeSpare(const std::type_info &type, DWORD style, DWORD exStyle, int32_t id);
  // The same for a control the caller made as an object of its own (state
  // of its own, an id fixed later): a spare of the object's class registered
  // under that name, whose window the object takes over with an automatic
  // id; false when none is taken back.
  bool TakeSpareInto(CWnd *object, DWORD style, DWORD exStyle, const std::string &name);
  // The same for a control of a fixed id that its page may fix another id
  // of after making it: a spare of that class registered under the name,
  // given the id.
  CWnd *TakeSpareRenamed(const std::type_info &type, DWORD style, DWORD exStyle, const std::string &name,
                         UINT id);
  template <typename T>
  T *TakeSpareAs(DWORD style, DWORD exStyle, int32_t id) {
    return static_cast<T *>(TakeSpare(typeid(T), style, exStyle, id));
  }
  // A spare taken back as a new control starts: enabled, with the text, at
  // the rectangle.
  void Renew(CWnd *window, const CString &text, const RECT &rect);
  // And unchecked, not highlighted.
  void RenewButton(CButton *button, const CString &text, const RECT &rect);
  // A static or button taken back from the spares, else made; null when it
  // cannot be made. exStyleAfter: the extended style the caller gives it.
  CStatic *SpareOrNewStatic(const CString &text, DWORD style, DWORD exStyleAfter, const RECT &rect,
                            int32_t id);
  CButton *SpareOrNewButton(const CString &text, DWORD style, const RECT &rect, int32_t id);
  // A list taken back as new (a fixed id: by its name), else made.
  CListCtrl *SpareOrNewList(const std::string &name, DWORD style, const RECT &rect, int32_t id);
  // A control registered that was not taken back ends the taking back.
  void NoteRegistered(CWnd *window);
  // Whether a spare left holds the focus and heir, made while it stood, has
  // its id and class.
  bool HoldsFocusForHeir(CWnd *heir) const;
  // Applies fn to the group of a property.
  template <typename Fn>
  void ForEachInGroup(uint32_t code, Fn fn);
  // StoreProperty's write of what the code's controls show.
  int32_t StoreShownValue(uint32_t code, const PropertyDescriptor &descriptor, const std::string &name);
  // The controls a store of the code reads (layout_shown_values.cpp).
  std::vector<CWnd *> WindowsStoredFrom(uint32_t code) const;
  // Drops what was remembered of the controls of a window being deleted.
  void ForgetShown(CWnd *window);
  // What a property's controls showed when filled: the controls and their
  // states in that order.
  struct ShownValue {
    std::vector<CWnd *> windows;
    std::vector<std::u16string> states;
  };

  int32_t parentWidth_ = 0;
  int32_t cursorY_ = 0;
  int32_t columnX_ = 0;
  int32_t leftMargin_ = 0;
  int32_t topMargin_ = 0;
  int32_t columnWidth_ = 0;
  int32_t rowHeight_ = 20;
  int32_t halfColumnWidth_ = 0;
  int32_t labelWidth_ = 0;
  int32_t labelWidening_ = 0;
  int32_t lineCount_ = 0;
  bool passwordEntry_ = false;
  CWnd *parent_ = nullptr;
  std::vector<LayoutEntry> registry_;
  std::unordered_map<std::string, CWnd *> names_;
  // The automatic id of each registered window that has one.
  std::unordered_map<CWnd *, UINT> automaticIds_;
  // Controls made with an automatic id that the page then gave a fixed one:
  // a refill asking for an automatic id takes them back.
  std::unordered_set<CWnd *> refixed_;
  BaseStationConfigWin *session_ = nullptr;
  CFont boldFont_;
  // By property code; an entry goes with any of its controls.
  std::unordered_map<uint32_t, ShownValue> shownAtFill_;
  std::unordered_set<uint32_t> chosenByUser_;
  // The spares of a refill in the order they were made, with their ids, and
  // the windows taken back since the last Reset.
  struct Spare {
    CWnd *window;
    UINT id;
    std::string name;
  };
  std::vector<Spare> spares_;
  size_t nextSpare_ = 0;
  std::unordered_set<CWnd *> takenBack_;
};
