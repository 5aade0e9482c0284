// The setup assistant in the main window, on the virtual clock, with pages
// of the tests' own in its page table: each records what the controller did
// to it and goes on to the page its spec names. The session is opened from
// a fixture station's settings, shaped by the test.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "assistant/sheet/assistant_page_makers.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "platform/res/res_dialog_ids.h"
#include "station/model/key_paths.h"
#include "tests/utility/main_window/main_window_fixture.h"
#include "tests/support/station_builder.h"

inline constexpr int32_t kUnconfigured = 0x40;

// A station as read: configured since ctim, product id, flags and
// capabilities as given.
struct StationShape {
  int32_t product = 120;
  int32_t flags = 0;
  std::vector<const char *> capabilities{};
  std::vector<uint32_t> problems{};
  int32_t configuredTime = 1700000000;
  const char *printer = nullptr;
  bool ignoreList = true;  // syIg reported
};

// What a test page of an id does.
struct TestPageSpec {
  int category = 0;
  uint32_t next = kNoNextPageId;
  bool acceptable = true;
  CString moreInfoKey{};
};

class TestPage : public AssistantConfigPage {
 public:
  TestPage(uint32_t id, const TestPageSpec &spec) : AssistantConfigPage(id, IDD_ASSISTANT_PAGE), spec_(spec) {
    ++live;
  }
  ~TestPage() override { --live; }

  bool SetUpPage() override {
    AssistantConfigPage::SetUpPage();
    ++setUps;
    if (!changingChoice && GetSafeHwnd()) {
      layout.Reset();
      layout.AddTextBlockWithText("summary", CString(("The settings of " + PropertyCodeToString(pageId())).c_str()),
                                  false, false, false);
      layout.AddVerticalSpace(12);
      if (reconfigureMode && spec_.category) AppendReconfigureSummary();
    }
    return true;
  }
  bool ValidateAndChooseNext(uint32_t *nextPageId) override {
    AssistantConfigPage::ValidateAndChooseNext(nextPageId);
    ++validations;
    askedOnTheWayToManual = switchingToManual;
    if (!spec_.acceptable) return false;
    *nextPageId = spec_.next;
    return true;
  }
  int GetFlowCategory() const override { return spec_.category; }
  CString MoreInfoKey() const override { return spec_.moreInfoKey; }
  void OnMoreInfo() override { ++ownMoreInfo; }
  void OnChangeChoiceChanged(bool change) override { choiceChanges.push_back(change); }
  void OnListItemChanged(NMLISTVIEW *, LRESULT *) override { ++listChanges; }

  static inline int live = 0;
  int setUps = 0;
  int validations = 0;
  int ownMoreInfo = 0;
  int listChanges = 0;
  bool askedOnTheWayToManual = false;
  std::vector<bool> choiceChanges;

 protected:
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }

 private:
  TestPageSpec spec_;
};

// The ids of the assistant sheet's pages, in order.
inline std::string SheetPageIds(WendockAssistant &assistant) {
  std::string ids;
  for (int i = 0; i < assistant.GetPageCount(); ++i) {
    auto *page = dynamic_cast<AssistantConfigPage *>(assistant.GetPage(i));
    ids += (ids.empty() ? "" : " ") + (page ? PropertyCodeToString(page->pageId()) : std::string("?"));
  }
  return ids;
}

class AssistantFlowTest : public MainWindowTest {
 protected:
  using MainWindowTest::SetUp;

  void TearDown() override {
    MainWindowTest::TearDown();
    for (auto &[id, maker] : savedMakers_) WendockAssistant::RegisterPageMaker(id, maker);
    Specs().clear();
    EXPECT_EQ(TestPage::live, 0) << "a page outlived the assistant";
  }

  // The test's page for id, in place of the table's own.
  void UsePage(const char *id, TestPageSpec spec = {}) {
    const uint32_t code = CodeOf(id);
    if (!savedMakers_.count(code)) savedMakers_[code] = FindAssistantPageMaker(code);
    Specs()[code] = spec;
    WendockAssistant::RegisterPageMaker(code, [](WendockAssistant &, uint32_t pageId) -> AssistantConfigPage * {
      return new TestPage(pageId, Specs()[pageId]);
    });
  }

  // No maker for id: the table's own is taken out for the test.
  void RemoveMaker(const char *id) {
    const uint32_t code = CodeOf(id);
    if (!savedMakers_.count(code)) savedMakers_[code] = FindAssistantPageMaker(code);
    WendockAssistant::RegisterPageMaker(code, nullptr);
  }

  // The session as read from the fixture station in that shape.
  void Open(const StationShape &shape) {
    OpenSession([&shape](BaseStation &station) {
      ASSERT_EQ(station.SetIntProperty(four_char_codes::C("syWD"), shape.product, kModeDevice), 0);
      ASSERT_EQ(station.SetIntProperty(four_char_codes::C("syFl"), shape.flags, kModeDevice), 0);
      for (const char *capability : shape.capabilities) {
        ASSERT_EQ(station.AddCapability(CodeOf(capability)), 0);
      }
      if (shape.printer) {
        ASSERT_EQ(station.SetStringProperty(four_char_codes::C("prnI"), shape.printer, kModeDevice), 0);
      }
      if (!shape.problems.empty()) {
        ASSERT_EQ(station.AddCapability(four_char_codes::C("SySt")), 0);
        SetStatusProblems(station, shape.problems);
      }
    });
    // The export stamps its own configuration time.
    BaseStation *model = window_->session.GetHandle()->model;
    ASSERT_EQ(model->SetIntProperty(four_char_codes::C("ctim"), shape.configuredTime, kModeDevice), 0);
    if (!shape.ignoreList) KVDictionaryRemoveValue(model->deviceValues, KVSTR("syIg"));
  }

  WendockAssistant &assistant() { return window_->assistant; }
  TestPage *Active() { return dynamic_cast<TestPage *>(assistant().ActiveAssistantPage()); }
  uint32_t ActiveId() {
    AssistantConfigPage *page = assistant().ActiveAssistantPage();
    return page ? page->pageId() : 0;
  }
  std::string ActiveName() { return PropertyCodeToString(ActiveId()); }
  std::string SheetIds() { return SheetPageIds(assistant()); }

  // The station's status problems, in the form stations report them.
  static void SetStatusProblems(BaseStation &station, const std::vector<uint32_t> &codes) {
    KVOwned problems(KVArrayCreateStandard());
    for (uint32_t code : codes) ASSERT_EQ(KVAppendFormatted(nullptr, problems.get(), "{code=%C}", code), 0);
    KVOwned status;
    ASSERT_EQ(KVCreateFormatted(nullptr, status.out(), "{problems=%O}", problems.get()), 0);
    ASSERT_EQ(station.SetProperty(four_char_codes::C("sySt"), status.get(), kModeDevice), 0);
  }

 private:
  static std::map<uint32_t, TestPageSpec> &Specs() {
    static std::map<uint32_t, TestPageSpec> specs;
    return specs;
  }
  std::map<uint32_t, AssistantPageMaker> savedMakers_;
};
