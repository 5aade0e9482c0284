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

#include "app/startup/admin_app.h"
#include "tests/app/main_window/main_window_fixture.h"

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

TEST_F(MainWindowOpensTest, SupportOpensTheSupportPage) {
  window_->SendMessage(WM_COMMAND, 32872, 0);
  EXPECT_EQ(Opened(), "https://support.corva.com/wendock/\n");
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
