// MiniAssistant: a small wizard that edits one row of a settings table or
// one group of options of the session's station, page by page.
//
// Use: construct on the stack with the session, caption string 361, the
// top-level window above the caller and start page 0 (the sheet is a
// wizard from the start); call Run once; read
// `settings` (the edited copy) when Run answered true; destroy.
//
//   Run(setting code, row or null, context or null) -> true only when the
//   user ended with Finish. The row is deep-copied (the caller's stays as it
//   was); without one the pages start from an empty dictionary. The context
//   is handed to the pages untouched (for table rows: the row's index in its
//   table as a number, -1 for a new row). Codes and their start pages:
//     6fwl v6FW*  DRes DHNa   boMA BOpt*  bsRC DCha*  ecMA Snap*  fire FWSe
//     hoMA Host*  scMA SCAC   tACL Time*  usrd AcUs*  woMA WOpt*
//   (* single page: OK and Cancel only). A code not in the list, or a start
//   page without a maker, ends Run with false before anything is shown.
//
// Pages come from a table of makers keyed by page code (the start pages
// above and DHMa, FWDe, WPIN, WSta, which only Next reaches). Each page is
// made once and kept: going Next to a code shown before re-activates the
// same page as the user left it. Back goes to the page added before the
// active one. RegisterPageMaker adds or replaces a maker for the rest of the
// program (tests add their own pages this way).
//
// The sheet writes nothing to the station; its pages do, through the
// settings dictionary or the session's pending edits. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/layout/layout_manager.h"
#include "core/kv/kv_object.h"
#include "platform/ui/ui.h"

class BaseStationConfigWin;
class MiniAssistantPage;

constexpr UINT IDS_MINI_ASSISTANT_CAPTION = 361;

// Makes the page of a code for the session (a new object the sheet owns).
using MiniAssistantPageMaker = MiniAssistantPage *(*)(BaseStationConfigWin *session);

class MiniAssistant : public CPropertySheet {
 public:
  MiniAssistant(BaseStationConfigWin *session, UINT captionId, CWnd *parent, UINT startPage);
  ~MiniAssistant() override;

  bool Run(uint32_t code, KVTypeRef row, KVTypeRef context);
  // woMA: whether its options page has anything to show (false without
  // one); true for every other code.
  bool HasOptionsFor(uint32_t code);
  // Activates the page of the code, made and added on first use; null when
  // no maker knows the code.
  MiniAssistantPage *ShowPage(uint32_t code);
  // Takes a reference to settings and releases the previous dictionary.
  void SetSettings(KVTypeRef newSettings);
  // Posts PSM_SETWIZBUTTONS: 1 Back, 2 Next, 4 Finish, 8 disabled Finish.
  void SetWizardButtons(DWORD flags);
  // Single page only: fits the sheet, its separator line and its buttons to
  // the height the page's layout reached.
  void FitToLayout(WDLayoutManager *manager);
  void UpdateTitle();
  // Whether the sheet's own separator line and buttons are made and placed;
  // the first page is made before them and waits for them to build.
  bool HasFrame() const { return hasFrame_; }

  // The previous maker of the code (null when none); a null maker removes it.
  static MiniAssistantPageMaker RegisterPageMaker(uint32_t code, MiniAssistantPageMaker maker);

  // ---- State the pages share ----
  WDLayoutManager layout;                  // the sheet's own
  std::vector<MiniAssistantPage *> pages;  // creation order; owned
  uint32_t settingCode = 0;
  KVTypeRef settings = nullptr;   // owned; alive until the sheet goes
  BaseStationConfigWin *session;  // borrowed
  bool singlePage = false;
  KVTypeRef context = nullptr;  // borrowed

 protected:
  BOOL OnInitDialog() override;
  LRESULT OnGoNext(WPARAM, LPARAM);
  LRESULT OnGoBack(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // The separator line above the buttons, or null.
  CWnd *SeparatorLine() const;
  bool hasFrame_ = false;
};
