// AssistantConfigPage: the base of every page of the setup assistant. A page
// is known by a four-character id, edits the controller's session through
// its layout manager, names the page that follows it and turns the wizard's
// Next, Back and Cancel into messages to the controller (WendockAssistant).
//
// Ownership: pages live on the heap; a page deletes itself when its window
// goes (PostNcDestroy), so the sheet that removes a page frees it. The
// session is borrowed from the controller.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/layout/layout_manager.h"
#include "core/base/four_char_code.h"
#include "platform/ui/ui.h"

class BaseStationConfigWin;
class PageHost;

// Reconfigure categories, also a page's flow category (0: none).
constexpr int kFlowCategoryDevice = 1;
constexpr int kFlowCategoryWireless = 2;
constexpr int kFlowCategoryInternet = 4;
constexpr int kFlowCategoryDisk = 8;
constexpr int kFlowCategoryMusic = 16;
constexpr int kFlowCategoryPrinter = 32;

// The keep/change radio group of a reconfigure page.
constexpr UINT IDC_RECONFIGURE_KEEP = 4144;
constexpr UINT IDC_RECONFIGURE_CHANGE = 4145;

// The page id that names no next page yet.
constexpr uint32_t kNoNextPageId = four_char_codes::C("----");

// The name of the session's change group of a flow category; empty for any
// other value.
const char *FlowCategoryName(int category);

class AssistantConfigPage : public CPropertyPage {
 public:
  AssistantConfigPage(uint32_t pageId, UINT templateId);

  uint32_t pageId() const { return pageId_; }

  // ---- Slots ----
  // Asks the user (string 363, Yes and No); Yes posts the controller's
  // cancel. Always FALSE: the sheet never cancels by itself.
  virtual BOOL OnQueryCancel();
  // Post the controller's Back, or (when the page's input is acceptable)
  // Next; -1, the sheet stays.
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
  // Shows the main window's buttons for the page and, in reconfigure mode,
  // begins the change group of its flow category. Pages run it first from
  // their own.
  virtual bool SetUpPage();
  // False keeps the page. Pages validate their controls, store the values
  // into the session, put the id of the page to show in *nextPageId and
  // return true; the base clears firstShow and gives nextId.
  virtual bool ValidateAndChooseNext(uint32_t *nextPageId);
  // The More Info key (table 538); empty: no More Info button.
  virtual CString MoreInfoKey() const { return CString(); }
  // A text that replaces the key's explanation; empty: the key's own.
  virtual CString MoreInfoTitle() const { return CString(); }
  // A device-list item's state changed (selection, or the selected
  // station's update). The welcome page redraws for it unless rescanning.
  virtual void OnListItemChanged(NMLISTVIEW *change, LRESULT *result);
  // The main window starts a rescan of its list, and refreshes the page
  // after it.
  virtual void OnRescanNotice() { rescanning = 1; }
  virtual void Refresh() { rescanning = 0; }
  // More Info pressed on a page without a key.
  virtual void OnMoreInfo() {}
  virtual int GetFlowCategory() const { return 0; }
  // The keep/change group at the layout cursor, ticked by changeChosen;
  // nothing without a session.
  virtual void AppendReconfigureSummary();
  // Reconfigure pages enable or disable their controls.
  virtual void OnChangeChoiceChanged(bool) {}

  // The title of the shown problem, its description and 12 pixels of space;
  // nothing without a problem list.
  void ShowProblemHeader(uint32_t problemCode);

  // ---- Set by the controller before SetUpPage ----
  BaseStationConfigWin *session = nullptr;
  // The window that holds the assistant (set as the page is added).
  PageHost *host = nullptr;
  uint32_t nextId = kNoNextPageId;
  WDLayoutManager layout;
  int rescanning = 0;
  // 1 until the base ValidateAndChooseNext runs.
  int firstShow = 1;
  bool problemMode = false;
  bool reconfigureMode = false;
  // "Change these settings" (4145) rather than "Use this device's current
  // settings" (4144).
  bool changeChosen = false;
  // True while OnChangeChoiceCommand applies a new choice.
  bool changingChoice = false;
  bool enteredByBack = false;
  // Set by the main window before it asks the page to validate on its way
  // to Manual Setup; cleared by the controller's Next.
  bool switchingToManual = false;

 protected:
  DECLARE_MESSAGE_MAP()

  // The dialog's default initialisation and the layout bound to the session.
  BOOL OnInitDialog() override;
  // The common initialisation of most pages: the base's, then the layout
  // attached with a 250-pixel label column, top margin 16, column 250.
  BOOL InitWithStandardLayout();
  // Hides the template's "Click Continue to proceed." (1463).
  void HideClosingHint();
  void OnCancel() override {}
  void PostNcDestroy() override { delete this; }
  void OnSize(UINT type, int width, int height);
  void OnChangeChoiceCommand();

 private:
  uint32_t pageId_;
};
