// MiniAssistantPage: the base of every page of a mini assistant. A page is
// known by a four-character page code, builds its controls at run time
// through its own layout manager on the empty template IDD_MINI_PAGE, reads
// and writes the sheet's settings dictionary, and names the page that Next
// leads to. Next and Back never move the sheet themselves: the page posts
// WM_WD_ASSISTANT_GO_NEXT or _GO_BACK and the sheet (MiniAssistant) moves.
//
// What a page class supplies (the slots, in this order):
//   BuildLayout      make the controls and load their values; it runs once
//                    as the page is made (the sheet's first page: once the
//                    sheet's frame is made, before it shows), and again
//                    where a page rebuilds itself, so it starts with
//                    layout.Reset().
//   GetTitleKey      key of the sheet's title in string table 496.
//   GetTextKey       key of the page's heading.
//   HasContent       whether the page has anything to show.
//   GetResult        the completion flag (`result`): non-zero allows Next
//                    and Finish.
//   GetPageCode      the page's code; GetNextPageCode the code of the page
//                    Next leads to, 0 for the last page.
//   UpdateButtons    recompute `result` and the wizard buttons; runs when the
//                    page becomes active and whenever one of its text fields
//                    changes.
// Pages that edit a row override OnWizardFinish: 0 while incomplete, else
// store their values and return the flag.
//
// Ownership: the sheet owns and deletes its pages. The session is borrowed.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/layout/layout_manager.h"
#include "core/kv/kv_object.h"
#include "platform/ui/ui.h"

class BaseStationConfigWin;
class MiniAssistant;

// Editor kinds and text checks of AddControl.
constexpr int32_t kMiniEditorTextField = 1;
constexpr int32_t kMiniEditorPassword = 2;  // masked
constexpr int32_t kMiniEditorValueText = 3;
constexpr int32_t kMiniTextFree = 2;
constexpr int32_t kMiniTextIPv6Address = 8;
constexpr int32_t kMiniTextMACAddress = 9;
constexpr int32_t kMiniTextPortList = 13;

class MiniAssistantPage : public CPropertyPage {
 public:
  MiniAssistantPage(BaseStationConfigWin *session, UINT templateId);
  ~MiniAssistantPage() override;

  // ---- Slots ----
  virtual bool BuildLayout() { return true; }
  virtual void GetTitleKey(std::string *) const {}
  virtual void GetTextKey(std::string *) const {}
  virtual bool HasContent() { return true; }
  virtual int GetResult() const { return result; }
  virtual uint32_t GetPageCode() const { return 0; }
  virtual uint32_t GetNextPageCode() const { return 0; }
  virtual void UpdateButtons() {}

  BOOL OnSetActive() override;
  // Posts the sheet's Next when the page is complete; -1 always.
  LRESULT OnWizardNext() override;
  // Posts the sheet's Back; -1.
  LRESULT OnWizardBack() override;
  BOOL OnWizardFinish() override;

  WDLayoutManager layout;
  BaseStationConfigWin *session;
  MiniAssistant *owner = nullptr;  // set when the sheet adds the page
  int result = 0;

 protected:
  // ---- Helpers on the owner's settings dictionary (nothing without one) ----
  // The value under the key, not retained; null when absent.
  KVTypeRef GetSettingValue(const char *key) const;
  // The text under the key as the control's text; other values leave it.
  void LoadTextControl(UINT id, const char *key);
  // The control's text as a string under the key; false when nothing was
  // stored.
  bool StoreTextControl(UINT id, const char *key);
  // true or false by the check box; the state.
  bool StoreCheckBox(UINT id, const char *key);
  // The control's number as the low byte of base (host order), stored as
  // dotted text.
  bool StoreLastOctet(UINT id, const char *key, uint32_t base);
  // Stores a string, number or boolean under the key; false when it cannot.
  bool StoreString(const char *key, const char *text);
  bool StoreNumber(const char *key, int32_t value);
  void RemoveSetting(const char *key);
  // The text under the key, empty when it is none.
  std::string SettingText(const char *key) const;
  // The text of a string, empty for anything else.
  static std::string StringText(KVTypeRef value);
  // The number under the key, 0 when it is none.
  int32_t SettingNumber(const char *key) const;
  // Whether the assistant runs on a row of a table (its index in the
  // context), not on a new one.
  bool EditsAnEntry() const;

  // A control at the layout cursor named by the key. Editor kind 3: a
  // read-only value labelled by the key's text (none when the key has no
  // text). Otherwise a text field with the text check's filter (MAC address
  // edit, IPv6 or port-list characters) labelled by the key's text, or by
  // labelKey's when given (a second field of the same key, as a password's
  // verification). An existing control of the id is returned as it is.
  CWnd *AddControl(UINT id, const char *key, int32_t editorKind, int32_t textCheck,
                   const char *labelKey = nullptr);
  // The error arrow 8 pixels right of the control, 2 lower than its top.
  CStatic *AddErrorArrowBeside(UINT controlId, UINT arrowId, const std::string &name);

  // The text of a child control, empty without one.
  std::string ControlText(UINT id) const;
  void SetControlText(UINT id, const char *text);
  // The sheet's set-wizard-buttons request (posted).
  void SetWizardButtons(DWORD flags);

  BOOL OnInitDialog() override;
  void OnEditChange(UINT id);
  DECLARE_MESSAGE_MAP()
};
