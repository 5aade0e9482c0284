/*
 * Builds the section buttons from one table and keeps the checked one in step with the shown page.
 * Create adds icons and buttons in table order, so a button's position is also its image index.
 * CheckSectionOfPage turns a page code into a command for CheckButton, which either checks that
 * section or clears the marking. EnableSections and NamePrintersSection do nothing until the
 * window exists.
 */
#include "manual/toolbar/doc_toolbar_ctrl.h"

#include "app/strings/shared_resource_wrangler.h"
#include "manual/pages/page_codes.h"
#include "platform/res/res_image_ids.h"
#include "platform/res/res_table_ids.h"

namespace {

constexpr int kIconSize = 32;
constexpr int kInitialImages = 5;
constexpr int kImageGrowth = 1;
constexpr int kUSBButtonWidth = 80;

// state is the button's initial state; the toolbar itself holds the state from then on.
struct SectionButton {
  UINT command;
  int32_t pageCode;
  const char *labelKey;  // in the general texts table
  uint32_t icon;
  BYTE state;
};

// An entry's place fixes its button position, its image and its slot in buttons_. Music starts
// hidden but still takes up its place, so the indexes after it hold.
constexpr std::array<SectionButton, CWAUDocToolBarCtrl::kButtonCount> kSectionButtons = {{
    {ID_SECTION_WENDOCK, kPageWendock, "Wendock", IDI_PROGRAM, TBSTATE_ENABLED},
    {ID_SECTION_INTERNET, kPageInternet, "Internet", IDI_INTERNET, TBSTATE_ENABLED},
    {ID_SECTION_MUSIC, kPageMusic, "Music", IDI_MUSIC, TBSTATE_ENABLED | TBSTATE_HIDDEN},
    {ID_SECTION_PRINTERS, kPagePrinters, "Printers", IDI_PRINTERS, TBSTATE_ENABLED},
    {ID_SECTION_DRIVES, kPageDisks, "Drives", IDI_DRIVES, TBSTATE_ENABLED},
    {ID_SECTION_ADVANCED, kPageAdvanced, "Advanced", IDI_ADVANCED, TBSTATE_ENABLED},
}};

}  // namespace

BOOL CWAUDocToolBarCtrl::Create(DWORD style, const RECT &rect, CWnd *parent, UINT id) {
  if (!CToolBarCtrl::Create(style, rect, parent, id)) return FALSE;
  // The list starts with room for five images and grows by one, so the sixth section's icon makes
  // it grow once.
  images_.Create(kIconSize, kIconSize, ILC_COLOR32, kInitialImages, kImageGrowth);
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
    // In a check group, checking one button releases the one checked before.
    button.fsStyle = BTNS_CHECKGROUP;
    button.dwData = 0;
    // AddString returns an index into the toolbar's own strings, so label may go out of scope
    // afterwards.
    button.iString = AddString(label);
    AddButtons(1, &button);
  }
  return TRUE;
}

// An id that is not a section command, such as 0, unchecks whatever is checked. A check group does
// not do this by itself, as it only swaps one checked button for another.
void CWAUDocToolBarCtrl::CheckButton(UINT id) {
  for (const SectionButton &section : kSectionButtons) {
    if (section.command == id) {
      CToolBarCtrl::CheckButton(static_cast<int>(id), TRUE);
      return;
    }
  }
  for (int index = 0; index < GetButtonCount(); ++index) {
    TBBUTTON button{};
    if (GetButton(index, &button) && (button.fsState & TBSTATE_CHECKED)) {
      // Only the checked bit is dropped: enabled and checked, 4 + 1 = 5, becomes 4. A hidden or
      // disabled button stays so.
      SetState(button.idCommand, button.fsState & ~TBSTATE_CHECKED);
    }
  }
}

void CWAUDocToolBarCtrl::CheckSectionOfPage(int32_t pageCode) {
  for (const SectionButton &section : kSectionButtons) {
    if (section.pageCode == pageCode) {
      CheckButton(section.command);
      return;
    }
  }
  // These two pages have no button, so the marking is cleared; another unlisted code leaves it as
  // it is.
  if (pageCode == kPageLogs || pageCode == kPageErrors) CheckButton(0);
}

void CWAUDocToolBarCtrl::EnableSections(bool enable) {
  if (!GetSafeHwnd()) return;
  for (const SectionButton &section : kSectionButtons) EnableButton(static_cast<int>(section.command), enable);
}

void CWAUDocToolBarCtrl::NamePrintersSection(bool usbSharing) {
  if (!GetSafeHwnd()) return;
  CString label;
  GetLocalizedString(kGeneralTextsTable, usbSharing ? "USB" : "Printers", &label);
  TBBUTTONINFOW info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_TEXT | TBIF_SIZE;
  // info points into the buffer of label, so ReleaseBuffer has to wait until SetButtonInfo has
  // read the text.
  info.pszText = label.GetBuffer();
  info.cx = usbSharing ? kUSBButtonWidth : 0;
  SetButtonInfo(ID_SECTION_PRINTERS, &info);
  label.ReleaseBuffer();
}
