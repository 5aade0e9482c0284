// Save Configuration File from the shown sheet: what was typed on a page is
// in the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "manual/sheet/config_file_dialog.h"
#include "manual/wendock/wendock_page.h"
#include "platform/ui/ui_file_dialog.h"
#include "tests/manual/real_sheet_fixture.h"

namespace {

using four_char_codes::C;

class ConfigFileSaveSheetTest : public RealSheetTest {
 protected:
  // The base station tab of the shown sheet.
  WDLayoutManager &BaseStationTab() {
    auto *page = static_cast<WendockPage *>(sheet_->GetPageByCode(kPageWendock));
    EXPECT_NE(page, nullptr);
    EXPECT_NE(sheet_->SelectPage(kPageWendock, page->baseStationPage.pageCode), nullptr);
    ui::test::Pump();
    return page->baseStationPage.layoutManager;
  }
  // Saves unencrypted to path; the station name the file holds, "-" when
  // no file was written.
  std::string SaveAndOpen(const std::string &path) {
    ui::test::OnNextModal([&path](CDialog *shown) {
      ui::test::Click(shown->GetDlgItem(IDC_ENCRYPT_PASSWORDS_BOX));
      ui::test::AcceptFileName(shown, Utf8ToUtf16(path));
    });
    sheet_->OnSaveConfigurationFile();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    if (!std::filesystem::exists(path)) return "-";
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    BaseStationConfigWin opened;
    EXPECT_EQ(opened.OpenConfigurationData(bytes.data(), bytes.size(), nullptr), 0);
    std::string name;
    EXPECT_EQ(opened.GetString(C("syNm"), name), 0);
    return name;
  }

  TempFolder files_;
};

TEST_F(ConfigFileSaveSheetTest, ANameTypedOnAPageIsInTheFile) {
  ReadAndShow();
  CWnd *name = BaseStationTab().FindControlForCode(C("syNm"));
  ASSERT_NE(name, nullptr);
  Retype(name, u"Typed loft");
  EXPECT_EQ(SaveAndOpen(files_.File("typed.baseconfig")), "Typed loft");
}

}  // namespace
