// ConfigPage: a page of the manual configuration, whose controls its own
// layout manager builds and binds to one station's session. Pages form two
// levels: the section pages sit in the ManualConfigSheet, and a section page
// with sub-pages holds them in its own ConfigPropertySheet (subPageSheet).
//
// Page codes: a section's code is 16 times its place (kPage* of
// manual_config_sheet.h), a sub-page's the section's code plus its place,
// -1 none. GUI thread only.
#pragma once

#include <cstdint>

#include "app/layout/layout_manager.h"
#include "core/kv/kv_object.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/ui/ui.h"

class BaseStationConfigWin;
class ConfigPropertySheet;
class ManualConfigSheet;

constexpr int32_t kNoPageCode = -1;

class ConfigPage : public CPropertyPage {
 public:
  // templateId: IDD_SECTION_PAGE for a section page; 0 for a sub-page, whose
  // section gives it IDD_SUB_PAGE when it adds it (AddSubPage).
  explicit ConfigPage(UINT templateId = 0);
  ~ConfigPage() override;

  // Makes this page (and its section first) the shown one; false while the
  // sheet holding it has no active page, or when a page refused to be left.
  virtual bool ShowPage();
  // Makes the sub-page sheet once and empties it on later calls; true with a
  // session. Sections with sub-pages add them (AddSubPage, ShowSubPages).
  virtual bool CreateSubPages();
  // Notes the user's edits (NoteUserEdit) before the page's own handling.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    NoteUserEdit(wParam, lParam);
    return CPropertyPage::OnCommand(wParam, lParam);
  }
  virtual bool InitLists();
  // Shows the page and focuses its control of that id, else asks the
  // sub-pages; always false, so that a caller asks the other pages too.
  virtual bool FocusSetting(uint32_t code);
  virtual CPropertySheet *GetOwnerSheet() { return ownerSheet; }
  virtual ConfigPropertySheet *GetSubPageSheet() { return subPageSheet; }
  // The sub-page of that code in the sub-page sheet, or null.
  virtual ConfigPage *GetSubPage(int32_t code);
  // The active sub-page's topic, 0 without one; sub-pages give their own.
  virtual int32_t GetHelpTopicId();
  // The checks of this page and then of every sub-page; false at the first
  // refusal. The base checks nothing.
  virtual bool Validate(bool reportErrors);
  // Writes the controls into the session as pending edits, then every
  // sub-page's; false at the first value that cannot be stored.
  virtual bool StoreSettings();
  // Fills the controls from the session; with firstPopulation the page and
  // its sub-pages count as not populated until they have filled themselves.
  virtual void PopulateControls(bool firstPopulation);
  // StoreSettings, then the sheet's CommitAllPages and PopulateAllPages.
  virtual void StoreAndRefreshAll();
  virtual bool CommitAllPages();
  virtual void PopulateAllPages();
  virtual void StoreParentAndRefreshAll();
  // Stores every tab of the section holding this sub-page (this page alone
  // outside a section): what a refill of the pages must not drop.
  void StoreSection();
  // The session of this page, its layout manager and its sub-pages.
  virtual void SetSession(BaseStationConfigWin *session);
  virtual void SetOwnerSheet(CPropertySheet *sheet) { ownerSheet = sheet; }
  virtual void SetParentPage(ConfigPage *page) { parentPage = page; }
  virtual void SetRebuilding(bool flag) { rebuilding = flag; }
  // Results of the session's background work, handed on by the sheet.
  virtual void OnPropertyFetched(KVTypeRef event);
  virtual void OnSettingUpdated(uint32_t code, intptr_t extra);
  virtual void OnSettingUpdateFailed(uint32_t code, int32_t error, intptr_t extra);
  virtual void OnStatusChanged();

  BOOL OnInitDialog() override;
  // Enter on a focused push button clicks it instead of closing a dialog.
  BOOL PreTranslateMessage(MSG *msg) override;
  // A section answers for its active sub-page.
  BOOL OnKillActive() override;

  // The ManualConfigSheet this page belongs to, or null outside one.
  ManualConfigSheet *FindManualConfigSheet() const;
  // The tab caption, before the page is added to a sheet.
  void SetPageTitle(const CString &text);
  // The tab caption of a page in a sheet; nothing when it is not there.
  static void SetTabCaption(CPropertySheet *sheet, CPropertyPage *page, const CString &text);

  BaseStationConfigWin *session = nullptr;
  CPropertySheet *ownerSheet = nullptr;
  ConfigPropertySheet *subPageSheet = nullptr;
  ConfigPage *parentPage = nullptr;
  WDLayoutManager layoutManager;
  int populating = 0;
  int populated = 0;
  int reportErrors = 0;
  int firstPopulation = 1;
  int fromConfigurationFile = 0;
  int rebuilding = 0;
  int32_t pageCode = kNoPageCode;
  // Set by the user's edits in the page's controls; a page only read and left
  // stores nothing (reset by the page when it fills itself anew).
  uint8_t userEdited = 0;

 protected:
  // Marks userEdited for a control's change notification (an edit typed, a
  // button clicked, a pop-up chosen, a combo box's text typed); programmatic
  // calls carry no window.
  void NoteUserEdit(WPARAM wParam, LPARAM lParam) {
    const UINT notification = HIWORD(wParam);
    if (lParam != 0 && (notification == EN_CHANGE || notification == BN_CLICKED || notification == CBN_SELCHANGE ||
                        notification == CBN_EDITCHANGE)) {
      userEdited = 1;
    }
    // Only the user clicks and chooses: these count even where the control
    // ends as it was filled.
    if (lParam != 0 && (notification == BN_CLICKED || notification == CBN_SELCHANGE)) {
      layoutManager.NoteUserChoice(reinterpret_cast<HWND>(lParam));
    }
  }
  // The kill-active of most sub-pages: a populated page that does not
  // validate (without alerts) or store keeps the focus.
  BOOL StoreOnKillActive();
  // The layout of a sub-page whose controls the layout manager builds:
  // labels in a 250-pixel column, a 20-pixel top margin, 250-pixel controls.
  void AttachSubPageLayout();
  // Adds a sub-page on its template under its tab caption.
  void AddSubPage(ConfigPage *page, const CString &title, UINT templateId = IDD_SUB_PAGE);
  // Puts the sub-page sheet into the placeholder's rectangle (made once,
  // visible) and shows the first sub-page. False when it cannot be made.
  bool ShowSubPages(bool stackedTabs);
  void PostNcDestroy() override;
  // A section's placeholder, and so its sub-page sheet once made, fills the
  // page at every size the page takes (a window made larger or smaller).
  void OnSize(UINT type, int width, int height);

 private:
  CString pageTitle_;

  DECLARE_MESSAGE_MAP()
};
