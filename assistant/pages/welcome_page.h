// AssistantWelcomePage ('Welc'): the station selected in the main window's
// list, its kind and state, name, address, version and MAC, the firmware
// update offered for it (installed from here) and the wireless clients
// asking to join it (enrollees), each authorized or ignored over a session
// of the page's own. Without a selection it invites to select or rescan.
//
// GUI thread only. The main window calls ShowBaseStation whenever its
// selection changes; drawing the same station again changes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "assistant/sheet/assistant_config_page.h"
#include "core/kv/kv_owned.h"

class BaseStation;
class BaseStationConfigWin;

constexpr UINT IDC_WELCOME_RESCAN = 29008;
constexpr UINT IDC_WELCOME_UPDATE = 29009;
constexpr UINT IDC_ENROLLEE_LIST = 29010;
constexpr UINT IDC_ENROLLEE_NETWORK = 29012;
constexpr UINT IDC_ENROLLEE_TIME_LIMIT = 29013;
constexpr UINT IDC_ENROLLEE_AUTHORIZE = 29456;
constexpr UINT IDC_ENROLLEE_PIN_FIRST = 29457;
constexpr UINT IDC_ENROLLEE_PIN_LAST = 29464;
constexpr UINT IDC_ENROLLEE_IGNORE = 29465;
// The clickable version values (syVs, bsNV).
constexpr UINT IDC_WELCOME_CURRENT_VERSION = 29014;
constexpr UINT IDC_WELCOME_OFFERED_VERSION = 29015;
// The static text at the bottom of the page's template.
constexpr UINT IDC_WELCOME_BOTTOM_TEXT = 1463;

// What the page shows the station as.
enum WelcomeState : int32_t {
  kWelcomeNothing = 0,
  kWelcomeConfigured = 1,
  kWelcomeDefaultSettings = 2,
  kWelcomeNeedsAttention = 3,
  kWelcomeAccessRequest = 4,
};

// Whether firmware offered (version and source version texts, either may
// be empty) is newer than the station's: by source versions when the offer
// has one and both parse to non-zero numbers, else by NumVersion with build
// 0 ranking above every other build. False with *parsed false when a
// version text cannot be read as a NumVersion.
bool WelcomeOffersFirmware(const std::string &stationVersion, const std::string &stationSource,
                           const std::string &offeredVersion, const std::string &offeredSource, bool *parsed);

class AssistantWelcomePage : public AssistantConfigPage {
 public:
  AssistantWelcomePage();
  ~AssistantWelcomePage() override;

  // Draws the page for the station (null: none selected).
  void ShowBaseStation(BaseStation *station);
  // Installs the offered firmware on the station shown; Cong after it, CngF
  // when it fails, the station drawn again when cancelled.
  void OnInstallVersion();
  // Continue, Manual Setup and More Info (enabled with a selected station);
  // no Go Back.
  bool SetUpPage() override;
  void OnListItemChanged(NMLISTVIEW *change, LRESULT *result) override;
  // A rescan begins: "discovering" centred until Refresh.
  void OnRescanNotice() override;
  // A rescan ended: the main window's selected station.
  void Refresh() override;

  int32_t shownState() const { return shownState_; }
  bool updateShown() const { return shownUpdate_; }
  bool showingSourceVersions() const { return showSourceVersions_; }

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void OnRescan();
  void OnVersionClicked();
  void OnAuthorize();
  void OnIgnore();
  void OnPINChanged(UINT id);
  void OnEnrolleeSelected(NMHDR *header, LRESULT *result);
  LRESULT OnEnrolleeDone(WPARAM wParam, LPARAM lParam);
  LRESULT OnEnrolleeFailed(WPARAM wParam, LPARAM lParam);

 private:
  void ShowNoStation();
  // The page fitted to the sheet's page area, the layout to the page.
  void FitToSheet();
  void ForgetShown();
  void SetBottomText(const CString &text);
  // The display name of the code for the shown product, with the colon.
  CString ValueLabel(uint32_t code) const;
  // The state key's text (or another key of the general texts) with the
  // model's product name.
  CString TextWithModel(const std::string &key) const;
  // The newest firmware of the product from the catalogue, else the cache;
  // false when none is known.
  bool NewestFirmware(std::string *version, std::string *source) const;
  // The offer rows: current and offered versions and the Update button.
  void AddUpdateRows(const std::string &version, const std::string &source);
  // The current version row (syVs), clickable.
  void AddCurrentVersion(const std::string &version);
  void ShowVersionTexts();

  // ---- Enrollees ----
  void AddEnrolleeList();
  void ShowEnrolleeDetails();
  KVTypeRef SelectedEnrollee() const;
  uint32_t SelectedFlags() const;
  // The 8 digits typed, as a number; false unless all are there and pass
  // the checksum.
  bool EnteredPIN(uint32_t *pin) const;
  void UpdateAuthorizeButton();
  // Builds the request: null when a field cannot be made.
  KVTypeRef MakeAuthorizeRequest(KVTypeRef enrollee, bool needsPIN) const;
  KVTypeRef MakeIgnoreRequest(KVTypeRef enrollee) const;
  // Sends the pending request over a new session under the progress dialog.
  void RunEnrolleeOperation();
  int32_t SendPending();
  // After the station refused: the retry prepared (0), else why not.
  int32_t PrepareEnrolleeRetry(int32_t err);

  std::unique_ptr<BaseStationConfigWin> enrolleeSession_;
  std::string shownName_;
  uint8_t shownMAC_[6] = {};
  int32_t shownState_ = kWelcomeNothing;
  bool shownUpdate_ = false;
  bool showSourceVersions_ = false;
  KVOwned enrollees_;
  int32_t selectedEnrollee_ = 0;
  bool networkChooserShown_ = false;
  // Set while the list is filled: its selection events are the page's own.
  bool fillingList_ = false;
  int32_t pinLength_ = 0;
  KVOwned pendingRequest_;
  bool pendingIsAuthorize_ = false;
  int32_t productId_ = 0;
  // The versions drawn, for the version toggle.
  std::string stationVersion_;
  std::string stationSource_;
  std::string offeredVersion_;
  std::string offeredSource_;
};
