/*
 * Builds a toolbar with one button for each section and shows which section is current. Both
 * methods work from kSectionButtons: Create makes the images and buttons from its rows, and
 * CheckButton uses its commands to tell whether an id has a button.
 */
#include "app/toolbar/doc_toolbar_ctrl.h"

#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_image_ids.h"
#include "platform/res/res_table_ids.h"

namespace {

constexpr int kIconSize = 32;
constexpr int kInitialImages = 5;
constexpr int kImageGrowth = 1;

struct SectionButton {
  UINT command;
  const char *labelKey;  // in the general texts table
  uint32_t icon;
  BYTE state;
};

// The position of a row is at once its image index, its slot in buttons_ and its place on the bar.
// The music button starts hidden.
constexpr std::array<SectionButton, CWAUDocToolBarCtrl::kButtonCount> kSectionButtons = {{
    {ID_SECTION_WENDOCK, "Wendock", IDI_PROGRAM, TBSTATE_ENABLED},
    {ID_SECTION_INTERNET, "Internet", IDI_INTERNET, TBSTATE_ENABLED},
    {ID_SECTION_MUSIC, "Music", IDI_MUSIC, TBSTATE_ENABLED | TBSTATE_HIDDEN},
    {ID_SECTION_PRINTERS, "Printers", IDI_PRINTERS, TBSTATE_ENABLED},
    {ID_SECTION_DRIVES, "Drives", IDI_DRIVES, TBSTATE_ENABLED},
    {ID_SECTION_ADVANCED, "Advanced", IDI_ADVANCED, TBSTATE_ENABLED},
}};

}  // namespace

BOOL CWAUDocToolBarCtrl::Create(DWORD style, const RECT &rect, CWnd *parent, UINT id) {
  if (!CToolBarCtrl::Create(style, rect, parent, id)) return FALSE;
  images_.Create(kIconSize, kIconSize, ILC_COLOR32, kInitialImages, kImageGrowth);
  // Added in row order, so that image i belongs to button i.
  for (const SectionButton &section : kSectionButtons) images_.Add(LoadIconResource(section.icon, kIconSize));
  SetImageList(&images_);
  for (size_t i = 0; i < kSectionButtons.size(); ++i) {
    const SectionButton &section = kSectionButtons[i];
    CString label;
    GetLocalizedString(kGeneralTextsTable, section.labelKey, &label);
    TBBUTTON &button = buttons_[i];
    button.iBitmap = static_cast<int>(i);
    button.idCommand = static_cast<int>(section.command);
    button.fsState = section.state;
    // In a check group, checking one button releases the others.
    button.fsStyle = BTNS_CHECKGROUP;
    button.dwData = 0;
    button.iString = AddString(label);
    AddButtons(1, &button);
  }
  return TRUE;
}

void CWAUDocToolBarCtrl::CheckButton(UINT id) {
  for (const SectionButton &section : kSectionButtons) {
    if (section.command == id) {
      CToolBarCtrl::CheckButton(static_cast<int>(id), TRUE);
      return;
    }
  }
  // An id without a button clears the bar by hand, since a check group lets go of its button only
  // when another is checked.
  for (int index = 0; index < GetButtonCount(); ++index) {
    TBBUTTON button{};
    if (GetButton(index, &button) && (button.fsState & TBSTATE_CHECKED)) {
      // Just the checked bit is dropped, so a hidden or enabled button stays so.
      SetState(button.idCommand, button.fsState & ~TBSTATE_CHECKED);
    }
  }
}
