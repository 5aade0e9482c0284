// AssistantProblemPage ('Prob'): one problem of the assistant's problem
// list with its title, description and remedy; the user may retest whether
// the station still reports it. While shown, the page watches discovery for
// the station and polls its status once asked to retest; both stop when
// the page leaves or its window goes.
//
// Its subclasses: AssistantNoInternetProblemPage ('waNI', also for ppBP and
// ppNS) and AssistantWANNoLinkProblemPage ('waNL').
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "assistant/sheet/assistant_config_page.h"

// Commands of the remedy buttons and boxes.
constexpr UINT IDC_PROBLEM_MANUAL_SETTINGS = 28998;
constexpr UINT IDC_PROBLEM_UPDATE_FIRMWARE = 29009;
constexpr UINT IDC_PROBLEM_WIDE_AREA_BOX = 17774;  // the wbEn box

class AssistantProblemPage : public AssistantConfigPage {
 public:
  explicit AssistantProblemPage(uint32_t pageId = four_char_codes::C("Prob"));

  // Needs the assistant and a session: the problem's title, and either the
  // resolved sentence or its description and remedy. Snapshots the
  // session's edits and starts watching the station.
  bool SetUpPage() override;
  // Stores what the remedy asks for and records the problem's resolution;
  // the next problem's page follows. False keeps the page (a refused value,
  // or the user chose to stay on an open problem).
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  // More Info retests: the station's status is polled until it answers.
  void OnMoreInfo() override;

  bool supportsStatus = false;
  uint32_t problemCode = 0;
  std::string problemCodeText;
  bool watchingStation = false;
  bool retestRequested = false;
  // Where the WAN-link page drew the port image.
  int32_t portImageY = 0;

 protected:
  DECLARE_MESSAGE_MAP()

  BOOL OnInitDialog() override { return InitWithStandardLayout(); }
  virtual void AddRemedyControls();
  virtual void AddStatusImage() {}
  // The retest button's title (the code's ".retest" text); empty: none.
  virtual CString GetRetestTitle() const;
  void ShowProblemExtras();
  // The session polls the status for this page every second.
  void RequestStatusPoll();
  void WatchStation();
  // Ends the discovery watch and the status poll of the page.
  void StopWatchingStation();
  // The resolution state of the shown problem.
  int32_t ProblemState() const;
  // The first step of every ValidateAndChooseNext: firstShow cleared, the
  // watch ended.
  void LeavePage();
  void FocusCode(uint32_t code);

  LRESULT OnStationSeen(WPARAM wParam, LPARAM lParam);
  LRESULT OnStatusReady(WPARAM wParam, LPARAM lParam);
  LRESULT OnStatusFailed(WPARAM, LPARAM) { return 0; }
  void OnDestroy();
  void OnManualSettings();
  void OnUpdateFirmware();
  void UpdateWideAreaControls();

 private:
  // The remedy's own checks and stores before the confirmation; false keeps
  // the page, *checkEdits tells whether edits count as a resolution.
  bool ApplyRemedy(bool *checkEdits, bool *stop);
  bool ApplyNameServers(bool *checkEdits);
  bool ApplyGuestRange(bool *checkEdits);
  void ApplyAccountEdit();
  // The session the status poll was asked of.
  BaseStationConfigWin *polledSession_ = nullptr;
};

class AssistantNoInternetProblemPage : public AssistantProblemPage {
 public:
  AssistantNoInternetProblemPage();
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;

 protected:
  DECLARE_MESSAGE_MAP()

  // The Connect Using popup and the controls of the chosen connection.
  void AddRemedyControls() override;
  void OnConnectionTypeChanged();
  void OnConfigureChanged();
};

class AssistantWANNoLinkProblemPage : public AssistantProblemPage {
 public:
  AssistantWANNoLinkProblemPage();

 protected:
  // The Ethernet ports' status, resolved once the problem is.
  void AddStatusImage() override;
};
