// What the main window opens with the desktop's handler: a help topic's
// page, the help's start page when the topic has none, and the support
// page. The handler here is a script of the test's that records its
// argument.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <thread>

#include "utility/startup/admin_app.h"
#include "core/kv/kv_data.h"
#include "manual/config_dialog/config_dialog.h"
#include "station/common/station_constants.h"
#include "tests/utility/main_window/main_window_fixture.h"

namespace {

class MainWindowOpensTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    std::string bin = folders_.root() + "/bin";
    mkdir(bin.c_str(), 0700);
    opened_ = folders_.root() + "/opened.txt";
    std::string handler = bin + "/xdg-open";
    WriteFileText(handler, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened_ + "'\n");
    chmod(handler.c_str(), 0700);
    const char *path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    setenv("PATH", (bin + ":" + savedPath_).c_str(), 1);
    help_ = folders_.root() + "/help/en.lproj";
    std::filesystem::create_directories(help_);
    for (const char *page : {"index.html", "1001.html"}) WriteFileText(help_ + "/" + page, "<html></html>");
    app_.helpFilePath = CString((help_ + "/index.html").c_str());
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    MainWindowTest::TearDown();
  }
  // The handler's argument, once it ran (real time: it is a process).
  std::string Opened() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string text;
    while ((text = ReadFileText(opened_)).empty() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    unlink(opened_.c_str());
    return text;
  }
  AdminApp app_;
  std::string opened_, help_, savedPath_;
};

TEST_F(MainWindowOpensTest, HelpTopicsOpenTheirPageElseTheStartPage) {
  struct Case {
    UINT command;
    const char *page;
  } cases[] = {{32865, "1001.html"}, {32867, "index.html"}, {176, "index.html"}};
  for (const Case &c : cases) {
    window_->SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_EQ(Opened(), help_ + "/" + c.page + "\n") << c.command;
  }
}

TEST_F(MainWindowOpensTest, SupportOpensTheSupportPageOfTheStationConstantsInBothWindows) {
  const std::string page = std::string(StationConstants_Get()->supportURL) + "\n";
  window_->SendMessage(WM_COMMAND, 32872, 0);
  EXPECT_EQ(Opened(), page);

  const std::string file = folders_.root() + "/Office.baseconfig";
  auto station = LoadStationFixture("config_station.plist");
  KVDataRef data = nullptr;
  ASSERT_EQ(station->ExportConfigurationXML(&data, kModeCurrent, false, UploadTime_At(1772366400, 0)), 0);
  WriteFileText(file, std::string(reinterpret_cast<const char *>(KVDataGetBytePtr(data)),
                                  static_cast<size_t>(KVDataGetLength(data))));
  KVRelease(data);
  ASSERT_EQ(window_->OpenConfigurationFileWindow(file), 0);
  ConfigDialog *dialog = window_->openWindows.back();
  dialog->SendMessage(WM_COMMAND, 32872, 0);
  EXPECT_EQ(Opened(), page);

  // Its help: a topic of the menu, and the shown page's topic by F1, the
  // Help button and WM_HELP.
  dialog->SendMessage(WM_COMMAND, 32865, 0);
  EXPECT_EQ(Opened(), help_ + "/1001.html\n");
  ui::test::PressKey(dialog, VK_F1);
  EXPECT_EQ(Opened(), help_ + "/index.html\n");
  ui::test::Click(dialog->GetDlgItem(1452));
  EXPECT_EQ(Opened(), help_ + "/index.html\n");
  dialog->SendMessage(WM_HELP, 0, 0);
  EXPECT_EQ(Opened(), help_ + "/index.html\n");
}

TEST_F(MainWindowTest, EnterAndEscapeAreConsumed) {
  for (UINT key : {VK_ESCAPE, VK_RETURN}) {
    ui::test::PressKey(window_, key);
    ui::test::Pump();
    EXPECT_EQ(WendockUtilityWindow::GetInstance(), window_) << key;
    EXPECT_TRUE(window_->IsWindowVisible()) << key;
  }
}

}  // namespace
