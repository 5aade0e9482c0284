// The assistant and its pages ask the window that holds them only through
// the PageHost it was given: with a fake host and no main window, leaving the
// assistant and adding a page reach that host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/host/page_host.h"
#include "assistant/pages/congrats_page.h"
#include "assistant/sheet/assistant_page_makers.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

using four_char_codes::C;

// Records the calls the tests look at; every other request is answered
// with nothing.
class FakePageHost : public PageHost {
 public:
  // The answer QuitIfConfirmed gives. It starts as false, so a test that doesn't set it sees a
  // host that refuses to quit.
  bool quitConfirmed = false;
  std::vector<std::string> calls;
  ProgressDialog *progress = nullptr;
  int32_t result = 0;
  bool running = false;
  bool writeWaiting = false;

  CWnd *HostWindow() override { return nullptr; }
  int32_t SetPaneButton(UINT, LPCWSTR, bool, bool) override { return 0; }
  int32_t SetGoBackButton(LPCWSTR, bool, bool) override { return 0; }
  int32_t SetContinueButton(LPCWSTR, bool, bool) override { return 0; }
  int32_t SetMoreInfoButton(LPCWSTR, bool, bool) override { return 0; }
  void ShowManualSetupButton() override {}
  BaseStation *SelectedDevice() override { return nullptr; }
  int ListedDeviceCount() override { return 0; }
  BaseStation *FindListedDeviceByMAC(const uint8_t *) override { return nullptr; }
  int SelectDevice(BaseStation *) override { return -1; }
  BaseStation *FindDeviceNeedingAttention(bool) override { return nullptr; }
  void Rescan(bool, bool) override {}
  void SetSummaryMode(bool) override {}
  void ReturnToDeviceList() override { calls.push_back("ReturnToDeviceList"); }
  void OnGoBack() override {}
  void OpenSelectedDeviceInAssistant(bool) override {}
  void OpenSelectedDeviceManually(bool, bool) override {}
  void OnShowDrives() override {}
  void ShowNubimeshSettings() override {}
  // The call is recorded before the answer is returned, so calls holds the requests in the order
  // the assistant made them, whatever the answer.
  bool QuitIfConfirmed() override {
    calls.push_back("QuitIfConfirmed");
    return quitConfirmed;
  }
  BaseStationConfigWin *OpenSession() override { return nullptr; }
  CSUWendock *UpdateEngine() override { return nullptr; }
  // The four fields are passed by position, so their order must match OperationProgressState. The
  // defaults describe no progress dialog, result 0 and nothing running or waiting to be written.
  OperationProgressState OperationState() override { return {progress, result, running, writeWaiting}; }
  int32_t WriteConfiguration(BaseStationConfigWin *) override { return 0; }
  bool RestoreFactoryDefaults() override { return false; }
  void ChooseUploadAfterRead() override {}
  void UploadIfChosenDuringRead() override {}
  void RemoveConfigDialog(ConfigDialog *) override {}
};

class PageHostTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    assistant_ = std::make_unique<WendockAssistant>();
    // The assistant holds a plain pointer to the fake. It is set before any test body runs,
    // because both leaving and adding a page go through it.
    assistant_->host = &host_;
  }

  // Declared before assistant_ so that it is destroyed after it; the assistant's host pointer then
  // stays valid for the assistant's whole life.
  FakePageHost host_;
  std::unique_ptr<WendockAssistant> assistant_;
};

// One row of the table: the host's answer and the exact sequence of calls it must lead to. The
// name becomes the suffix of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct LeaveCase {
  const char *name;
  bool quitConfirmed;
  std::vector<std::string> calls;
};

class PageHostLeaveTest : public PageHostTest, public testing::WithParamInterface<LeaveCase> {};

// Runs the maker registered for EndA, which yields no page and talks to the host instead. A
// confirmed quit ends there with one call; a refused one is followed by ReturnToDeviceList.
TEST_P(PageHostLeaveTest, LeavingTheAssistantAsksItsHost) {
  host_.quitConfirmed = GetParam().quitConfirmed;
  AssistantPageMaker leave = FindAssistantPageMaker(C("EndA"));
  // Fatal on failure, since the next line calls through the pointer.
  ASSERT_NE(leave, nullptr);
  EXPECT_EQ(leave(*assistant_, C("EndA")), nullptr);
  EXPECT_EQ(host_.calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Answers, PageHostLeaveTest,
                         testing::Values(LeaveCase{"Quit", true, {"QuitIfConfirmed"}},
                                         LeaveCase{"Stay", false, {"QuitIfConfirmed", "ReturnToDeviceList"}}),
                         [](const testing::TestParamInfo<LeaveCase> &info) { return info.param.name; });

// AddPage is the step that passes the host on: the page is built without one, and the test
// compares addresses to show it got this very host.
TEST_F(PageHostTest, APageTheAssistantAddsGetsItsHost) {
  auto *page = new AssistantCongratsPage(C("Cong"));
  assistant_->AddPage(page);
  EXPECT_EQ(page->host, &host_);
}

}  // namespace
