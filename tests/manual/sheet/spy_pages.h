// Sections of the manual configuration sheet that record, in one shared log,
// what the sheet asks of them, each with sub-pages of the codes the real
// section has; and a top-level window that records what the sheet posts it.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_string.h"
#include "manual/advanced/advanced_page.h"
#include "manual/disks/drives_page.h"
#include "manual/internet/internet_page.h"
#include "manual/music/audio_page.h"
#include "manual/printers/printers_page.h"
#include "manual/problems/errors_page.h"
#include "manual/sheet/manual_config_sheet.h"
#include "manual/statistics/statistics_page.h"
#include "manual/wendock/wendock_page.h"
#include "platform/ui/ui.h"
#include "station/model/key_paths.h"

using PageLog = std::vector<std::string>;

// A sub-page; with a control code, an edit of that id.
class SpySubPage : public ConfigPage {
 public:
  // pageCode is inherited, so it is assigned in the body; an initializer list can name only this
  // class's own members and direct bases.
  SpySubPage(int32_t code, uint32_t controlCode) : controlCode_(controlCode) { pageCode = code; }
  BOOL OnInitDialog() override {
    ConfigPage::OnInitDialog();
    // The control code doubles as the window id, so a lookup by id on this page finds the edit.
    // With code 0 the CEdit member exists but has no window.
    if (controlCode_) edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 120, 30), this, controlCode_);
    return TRUE;
  }
  // Distinct for each page code: sub-page 48 answers 3048.
  int32_t GetHelpTopicId() override { return 3000 + pageCode; }
  CEdit edit;

 private:
  uint32_t controlCode_;
};

// Deriving from the real section lets the sheet take a spy wherever it expects that section. Some
// overrides note the call and then run the section's own code; others only note it, so nothing of
// the section happens there.
template <class Section>
class SpySection : public Section {
 public:
  // The sub-page objects are made here, but join the section only when CreateSubPages runs. One
  // controlCode goes to every sub-page.
  SpySection(PageLog *log, std::vector<int32_t> subCodes, uint32_t controlCode = 0) : log_(log) {
    for (int32_t code : subCodes) subPages_.push_back(std::make_unique<SpySubPage>(code, controlCode));
  }
  // The spy sub-pages stand in for the section's own.
  bool CreateSubPages() override {
    Note("CreateSubPages");
    // Calls ConfigPage directly, skipping Section's version, which would otherwise add its own
    // sub-pages beside the spies.
    if (!ConfigPage::CreateSubPages()) return false;
    // The section gets a raw pointer while subPages_ keeps ownership; the label is the code in
    // decimal, such as "48".
    for (auto &page : subPages_) this->AddSubPage(page.get(), CString(std::to_string(page->pageCode).c_str()));
    return this->ShowSubPages(false);
  }
  bool Validate(bool report) override {
    Note(report ? "Validate alerts" : "Validate");
    // The real check stands first, so it runs even when valid is false. The flag can turn a pass
    // into a refusal, but not a refusal into a pass.
    return Section::Validate(report) && valid;
  }
  bool StoreSettings() override {
    Note("Store");
    // As in Validate, the real store has already run when storable makes the result a failure.
    return Section::StoreSettings() && storable;
  }
  void PopulateControls(bool first) override {
    // Noted before the real call, so whatever that call logs comes after this line.
    Note(first ? "Populate first" : "Populate");
    Section::PopulateControls(first);
  }
  bool FocusSetting(uint32_t code) override {
    Note("Focus");
    // The base's answer is dropped: the caller sees only focuses, which a test sets.
    ConfigPage::FocusSetting(code);
    return focuses;
  }
  ConfigPage *GetSubPage(int32_t code) override { return ConfigPage::GetSubPage(code); }
  void OnPropertyFetched(KVTypeRef event) override {
    std::vector<std::string> keys;
    // The callback is a plain function pointer, so the lambda captures nothing and reaches keys
    // through the context argument.
    KVDictionaryApplyFunction(
        event,
        [](KVTypeRef key, KVTypeRef, void *context) {
          static_cast<std::vector<std::string> *>(context)->push_back(KVStringGetCStringPtr(key, kKVStringEncodingUTF8));
        },
        &keys);
    // A dictionary promises no key order; sorting makes the line repeatable. Keys syNm and raNm
    // give "Event raNm syNm", after the page code.
    std::sort(keys.begin(), keys.end());
    std::string line = "Event";
    for (const std::string &key : keys) line += " " + key;
    Note(line);
  }
  void OnSettingUpdated(uint32_t code, intptr_t extra) override {
    // Only whether extra is non-zero is logged, not its value.
    Note("Updated " + PropertyCodeToString(code) + (extra ? " extra" : ""));
  }
  void OnSettingUpdateFailed(uint32_t code, int32_t error, intptr_t extra) override {
    Note("Failed " + PropertyCodeToString(code) + " " + std::to_string(error) + (extra ? " extra" : ""));
  }
  void OnStatusChanged() override { Note("Status"); }

  // The log is shared, so the page code in front tells the sections apart: code 16 storing gives
  // "16 Store".
  void Note(const std::string &what) { log_->push_back(std::to_string(this->pageCode) + " " + what); }

  bool valid = true;
  bool storable = true;
  bool focuses = false;

 protected:
  // Borrowed: the log must outlive every page that writes to it.
  PageLog *log_;
  std::vector<std::unique_ptr<SpySubPage>> subPages_;
};

class SpyWendockPage : public SpySection<WendockPage> {
 public:
  using SpySection::SpySection;
  // These three only note the request, so no options dialog opens and a test need not answer one.
  void OpenWirelessOptions() override { Note("open wireless options"); }
  void OpenSnapJoinOptions() override { Note("open enrolment options"); }
  void OpenBaseStationOptions() override { Note("open base station options"); }
};

class SpyErrorsPage : public SpySection<ErrorsPage> {
 public:
  using SpySection::SpySection;
  // ErrorsPage's own version is not run; the sub-pages stay those given to the constructor.
  void EnsureSubPages(int32_t subCode) override { Note("Ensure " + std::to_string(subCode)); }
};

// Filled by MakeSpySheet, so a test can set flags on a spy after the sheet has it.
struct SpySections {
  SpyWendockPage *wendock;
  SpySection<InternetPage> *internet;
  SpySection<AudioPage> *audio;
  SpySection<PrintersPage> *printers;
  SpySection<DrivesPage> *drives;
  SpySection<AdvancedPage> *advanced;
  SpySection<StatisticsPage> *statistics;
  SpyErrorsPage *errors;
};

// A sheet of spy sections with the sub-page codes of the real ones; the
// printers' sub-page holds an edit for prnR.
inline ManualConfigSheet *MakeSpySheet(PageLog *log, SpySections *spies) {
  using four_char_codes::C;
  // Each section's codes run on from a multiple of 16: 0, 16, 32 and so on up to 112.
  spies->wendock = new SpyWendockPage(log, {0, 1, 2, 3, 4, 5});
  spies->internet = new SpySection<InternetPage>(log, {16, 17, 18, 19, 20});
  spies->audio = new SpySection<AudioPage>(log, {32});
  spies->printers = new SpySection<PrintersPage>(log, {48}, C("prnR"));
  spies->drives = new SpySection<DrivesPage>(log, {64, 65, 66});
  spies->advanced = new SpySection<AdvancedPage>(log, {80, 81, 82, 83, 84, 85, 86});
  spies->statistics = new SpySection<StatisticsPage>(log, {96, 97, 98});
  spies->errors = new SpyErrorsPage(log, {112, 113});
  // The braces fill ManualSheetPages by position, so the order here matters.
  return new ManualConfigSheet(ManualSheetPages{spies->wendock, spies->internet, spies->audio, spies->printers,
                                                spies->drives, spies->advanced, spies->statistics,
                                                spies->errors});
}

// A top-level window that notes the messages the sheet posts it.
class SheetHost : public CWnd {
 public:
  struct Posted {
    UINT message;
    WPARAM wParam;
    bool operator==(const Posted &) const = default;
  };
  // Created without WS_VISIBLE, so the host stays hidden.
  bool Make() { return CreateEx(0, nullptr, u"host", WS_OVERLAPPED, CRect(0, 0, 820, 560), nullptr, 0) != FALSE; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The range test includes both ends. Noted messages still go on to CWnd, so recording does not
    // change how they are handled.
    if (message == WM_COMMAND || (message >= WM_WD_SHOW_MANUAL_SHEET && message <= WM_WD_SECTIONS_DISABLE)) {
      posted.push_back({message, wParam});
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  // Counts since the window was made, unless a test clears posted in between.
  size_t Count(UINT message) const {
    return static_cast<size_t>(
        std::count_if(posted.begin(), posted.end(), [message](const Posted &p) { return p.message == message; }));
  }
  std::vector<Posted> posted;
};
