// CWAUDocToolBarCtrl: the section toolbar of the main window and of the
// configuration window. Six check-group buttons with 32 x 32 icons switch
// between the top-level sections; Music starts hidden. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "platform/ui/ui.h"

// The buttons' command ids, in toolbar order.
constexpr UINT ID_SECTION_WENDOCK = 5101;
constexpr UINT ID_SECTION_INTERNET = 5102;
constexpr UINT ID_SECTION_MUSIC = 5103;
constexpr UINT ID_SECTION_PRINTERS = 5104;
constexpr UINT ID_SECTION_DRIVES = 5105;
constexpr UINT ID_SECTION_ADVANCED = 5106;

class CWAUDocToolBarCtrl : public CToolBarCtrl {
 public:
  static constexpr int kButtonCount = 6;

  // The toolbar with its icons and buttons.
  BOOL Create(DWORD style, const RECT &rect, CWnd *parent, UINT id);
  // Checks the button of id (its group's others uncheck); an id of no
  // button unchecks every button.
  void CheckButton(UINT id);
  // Checks the button of a section's page code; the Logs and Errors pages,
  // which have no button, uncheck every button; other codes change nothing.
  void CheckSectionOfPage(int32_t pageCode);
  // Enables or disables every section button (nothing before Create).
  void EnableSections(bool enable);
  // For a station that shares every kind of USB device the Printers button
  // is titled "USB Sharing" and widened for it, as the section's tab is;
  // for any other it is "Printers" at its own width again.
  void NamePrintersSection(bool usbSharing);

 private:
  CImageList images_;
  std::array<TBBUTTON, kButtonCount> buttons_{};
};
