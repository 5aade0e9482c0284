// The Printers commands of the main window (menu 32823, section button
// 5104) show the Printers section with its sub-page, titled "USB Sharing"
// on stations with full USB sharing.
#include <gtest/gtest.h>

#include "app/host/main_window_ids.h"
#include "manual/toolbar/doc_toolbar_ctrl.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/printers/printers_page.h"
#include "manual/sheet/manual_config_sheet.h"
#include "tests/utility/main_window/main_window_fixture.h"

namespace {

using four_char_codes::C;

std::string FirstTabTitle(ConfigPage *section) {
  WCHAR caption[64] = {};
  TCITEMW tab{};
  tab.mask = TCIF_TEXT;
  tab.pszText = caption;
  tab.cchTextMax = 64;
  ConfigPropertySheet *tabs = section->GetSubPageSheet();
  if (!tabs || !tabs->GetTabControl()->GetItem(0, &tab)) return "<none>";
  return CString(caption).ToUtf8();
}

class MainWindowPrintersTest : public MainWindowTest {
 protected:
  // Both commands, each from another section, on a station with or
  // without full USB sharing.
  void CheckCommands(bool usb, const char *title, const char *list) {
    OpenSession([&](BaseStation &station) {
      if (usb) {
        station.AddCapability(C("FUSB"));
      } else {
        station.RemoveCapability(C("FUSB"));
      }
      station.AddCapability(C("RePr"));
      station.AddCapability(C("USB-"));
    });
    EnterManual();
    for (UINT command : {ID_SHOW_PRINTERS, ID_SECTION_PRINTERS}) {
      window_->manualSheet->SelectPage(kPageWendock, kPageWendock);
      ui::test::Pump();
      ASSERT_NE(window_->manualSheet->GetActiveIndex(), ManualPageIndex(kPagePrinters));
      window_->SendMessage(WM_COMMAND, command, 0);
      ui::test::Pump();
      EXPECT_EQ(window_->manualSheet->GetActiveIndex(), ManualPageIndex(kPagePrinters)) << command;
      auto *printers = dynamic_cast<PrintersPage *>(window_->manualSheet->GetPageByCode(kPagePrinters));
      ASSERT_NE(printers, nullptr);
      EXPECT_EQ(FirstTabTitle(printers), title) << command;
      EXPECT_EQ(printers->canStore, 1);
      EXPECT_NE(printers->printersSubPage.layoutManager.FindControl(list), nullptr) << command;
    }
  }
};

TEST_F(MainWindowPrintersTest, OnAUSBStationTheyShowUSBSharing) {
  CheckCommands(true, "USB Sharing", "USBSharingTable");
}

TEST_F(MainWindowPrintersTest, OnAPrinterStationTheyShowPrinters) {
  CheckCommands(false, "Printers", "PrintersTable");
}

// The toolbar lives as long as the window: the station opened after one
// with full USB sharing shows its own section's name at its own width, as
// the menu does.
TEST_F(MainWindowPrintersTest, TheButtonIsNamedForEachStationOpened) {
  struct Opened {
    bool usb;
    const char *shown;
    const char *gone;
  } opened[] = {{true, "5104 USB Sharing", "5104 Printers"}, {false, "5104 Printers", "5104 USB Sharing"}};
  for (const Opened &station : opened) {
    SCOPED_TRACE(station.shown);
    OpenSession([&](BaseStation &model) {
      if (station.usb) {
        model.AddCapability(C("FUSB"));
      } else {
        model.RemoveCapability(C("FUSB"));
      }
    });
    EnterManual();
    const std::string toolbar = ui::test::Dump(&window_->sectionToolbar);
    EXPECT_NE(toolbar.find(station.shown), std::string::npos) << toolbar;
    EXPECT_EQ(toolbar.find(station.gone), std::string::npos) << toolbar;
  }
  CRect printers;
  ASSERT_TRUE(window_->sectionToolbar.GetItemRect(3, &printers));
  EXPECT_LT(printers.Width(), 80) << "no longer as wide as \"USB Sharing\"";
}

}  // namespace
