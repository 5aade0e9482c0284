// What the main window makes of a loaded catalogue: a newer program or an
// older platform is told, listed stations with newer firmware are marked and
// the first one's update offered, else all is up to date; a check that
// runs by itself stays quiet unless several stations need downloads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "utility/firmware_download/firmware_download_dialog.h"
#include "app/progress/progress_dialog.h"
#include "utility/startup/admin_app.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/kv/kv_data.h"
#include "core/text/text_numbers.h"
#include "platform/res/res_table_ids.h"
#include "tests/utility/main_window/main_window_fixture.h"
#include "tests/utility/main_window/update_catalogue_server.h"
#include "tests/support/msg_recorder.h"

namespace {

using four_char_codes::C;

// The catalogues in these tests offer firmware for these two products at most. A station with
// another number, such as 122, stands for one the catalogue does not know.
constexpr int kProduct = 120;
constexpr int kOtherProduct = 121;

// A copy of what an alert showed, taken while it was open, because its controls are gone by the
// time the test compares them.
struct ShownAlert {
  CString title, message, okTitle, cancelTitle;
  bool cancelShown = false;
};

CString General(const char *key) {
  CString text;
  GetLocalizedString(kGeneralTextsTable, key, &text);
  return text;
}

// Text that cannot be parsed fails the test here, with the text in the message, but does not stop
// it.
uint32_t NumVersion(const char *text) {
  uint32_t version = 0;
  EXPECT_EQ(TextToNumVersion(text, strlen(text), &version), 0) << text;
  return version;
}

// Tests serve a catalogue, list stations, and let Check run the whole round from the start of the
// check to the last alert. What the check leaves behind is then read from the window: the
// stations' flags, the selection and the operation result.
class CatalogueReadyTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // The program's version is a global that outlives the test, so it is saved here and put back
    // in TearDown. Most catalogues below name the same 7.4b3, which keeps the alert about a newer
    // program out of tests on other things.
    savedProgramVersion_ = programVersion;
    programVersion = NumVersion("7.4b3");
  }
  void TearDown() override {
    programVersion = savedProgramVersion_;
    MainWindowTest::TearDown();
  }

  // The message is handled before SendMessage returns, so the station can be looked up on the next
  // line. The window receives the pointer itself.
  void List(BaseStation *station) {
    window_->SendMessage(WM_WD_DEVICE_ADDED, TRUE, reinterpret_cast<LPARAM>(station));
  }
  // Finds the first station of that name, or null when there is none; a test that looks stations
  // up this way has to give them different names.
  BaseStation *Listed(const char *name) const {
    for (BaseStation *entry : window_->devices) {
      std::string entryName;
      entry->GetStringProperty(C("syNm"), &entryName, kModeCurrent);
      if (entryName == name) return entry;
    }
    return nullptr;
  }
  // Gives -1 for a station that is not listed, which matches neither a cleared nor a set flag in
  // the tests.
  int32_t Flags(const char *name) const {
    int32_t flags = -1;
    if (BaseStation *entry = Listed(name)) entry->GetIntProperty(C("syFl"), &flags, kModeCurrent);
    return flags;
  }

  // Runs a check, the user's or the automatic one (then due), answering the
  // alerts that follow with the buttons given, in order; the alerts shown.
  // downloadAnswer: the button clicked in the firmware download dialog,
  // which must open before the alerts; 0 when it must not open.
  std::vector<ShownAlert> Check(bool requested, const std::vector<UINT> &answers = {},
                                const char *screenshot = nullptr, UINT downloadAnswer = 0) {
    // Handlers are used in the order they are queued, so they are queued as the dialogs are
    // expected: progress, then the download dialog if one is due, then the alerts.
    std::vector<ShownAlert> shown;
    ui::test::OnNextModal([requested](CDialog *open) {
      auto *progress = dynamic_cast<ProgressDialog *>(open);
      ASSERT_NE(progress, nullptr);
      // The kind of progress dialog tells whether the window took the check for the user's or for
      // its own.
      EXPECT_EQ(progress->Kind(), requested ? kProgressCheckingUpdatesLong : kProgressCheckingUpdates);
      EXPECT_TRUE(PumpUntil([progress] { return progress->IsClosed(); })) << "the check never ended";
    });
    if (downloadAnswer != 0) {
      ui::test::OnNextModal([downloadAnswer](CDialog *open) {
        ASSERT_NE(dynamic_cast<FirmwareDownloadUpdateDialog *>(open), nullptr) << "not the download dialog";
        ui::test::Click(open->GetDlgItem(downloadAnswer));
      });
    }
    for (size_t index = 0; index < answers.size(); ++index) {
      UINT answer = answers[index];
      // The list of seen alerts is captured by reference, as the handlers run before Check
      // returns. The answer and the index are copied, because the loop has moved on by the time a
      // handler runs.
      ui::test::OnNextModal([&shown, answer, screenshot, index](CDialog *alert) {
        ShownAlert seen;
        alert->GetWindowText(seen.title);
        GetControlText(alert, IDC_ERROR_MESSAGE, &seen.message);
        GetControlText(alert, IDOK, &seen.okTitle);
        GetControlText(alert, IDCANCEL, &seen.cancelTitle);
        // Read apart from the title, since a hidden button can still have a text.
        seen.cancelShown = IsControlVisible(alert, IDCANCEL);
        shown.push_back(seen);
        if (screenshot && index == 0) {
          EXPECT_TRUE(ui::test::Screenshot(alert, ScreenshotPath(screenshot)));
        }
        ui::test::Click(alert->GetDlgItem(answer));
      });
    }
    if (requested) {
      window_->CheckForUpdatesOnRequest();
    } else {
      // An automatic check runs only when it is not switched off and is due, so both preferences
      // are set before it is asked for.
      Prefs_SetAppValue(kPrefDontAutocheckForUpdates, kKVBooleanFalse, kProgramPrefsDomain);
      // Never checked: due at once.
      const uint8_t never[8] = {};
      KVOwned zero(KVDataCreate(nullptr, never, sizeof never));
      Prefs_SetAppValue(kPrefUpdateLastCheckDate, zero.get(), kProgramPrefsDomain);
      window_->CheckForSoftwareUpdates(true);
    }
    ui::test::Pump();
    // A handler left over means that a dialog expected by the test did not open. It would
    // otherwise answer the first dialog of the next check.
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "fewer alerts than expected";
    EXPECT_FALSE(window_->updateCheckRunning);
    return shown;
  }

  // The alert's whole message: the version sentence, a line break, and the sentence about the
  // system's packages.
  static CString NewerProgramText(const char *version) {
    CString text = FormatLocalized(General("SoftwareUpdateNewer"), CString(version).GetString());
    text += u"\r\n";
    text += General("SoftwareUpdateThroughPackages");
    return text;
  }

  UpdateCatalogueServer catalogue_;
  uint32_t savedProgramVersion_ = 0;
};

TEST_F(CatalogueReadyTest, ANewerProgramIsToldWithOnlyOKAndAnOlderOrTheSameIsNot) {
  struct Case {
    // A beta or alpha comes before its release, so 7.4 is newer than 7.4b3 and 7.4a9 but 7.4b3 is
    // not newer than 7.4. Among betas the number decides, b4 over b3. The major number outweighs
    // all that follows, so 8.0 is newer than 7.15.15.
    const char *catalogue, *own;
    bool newer;
  } cases[] = {
      {"7.4", "7.4b3", true},   {"7.4", "7.4", false},     {"7.4b3", "7.4", false},
      {"7.4.1", "7.4", true},   {"7.3", "7.4b3", false},   {"7.4b4", "7.4b3", true},
      {"7.4", "7.4a9", true},   {"8.0", "7.15.15", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.catalogue) + " against " + c.own);
    // The catalogue holds no firmware, so the stations cannot add an offer of their own.
    catalogue_.Serve(c.catalogue, "5.1", {});
    programVersion = NumVersion(c.own);
    // The user's check then tells that the stations are up to date.
    std::vector<UINT> answers = {IDOK};
    // The alert about the program comes first and the one about the stations last, so a newer
    // program makes two alerts to answer and any other case one.
    if (c.newer) answers.push_back(IDOK);
    std::vector<ShownAlert> alerts = Check(true, answers);
    ASSERT_EQ(alerts.size(), answers.size());
    if (c.newer) {
      EXPECT_EQ(alerts[0].title, General("Update"));
      EXPECT_EQ(alerts[0].message, NewerProgramText(c.catalogue));
      EXPECT_FALSE(alerts[0].cancelShown) << "nothing to choose: the update comes with the system's packages";
    }
    EXPECT_EQ(alerts.back().message, General("SoftwareUpdateEverythingUpToDate"));
  }
}

TEST_F(CatalogueReadyTest, AnOwnVersionOfZeroOrAnUnreadableCatalogueVersionEndsQuietly) {
  struct Case {
    const char *catalogue;
    uint32_t own;
  } cases[] = {{"7.4", 0}, {"", NumVersion("7.4b3")}, {"seven", NumVersion("7.4b3")}};
  for (const Case &c : cases) {
    catalogue_.Serve(c.catalogue, "5.1", {});
    programVersion = c.own;
    // With a station in the list, an up-to-date alert would have something to speak of.
    List(MakeListedStation("Attic", "02:00:00:00:00:01", kProduct, "7.5"));
    // Not even the up-to-date alert of a requested check.
    EXPECT_TRUE(Check(true).empty()) << c.catalogue;
  }
}

TEST_F(CatalogueReadyTest, APlatformOlderThanTheMinimumIsToldUnlessItsMajorOrMinorNumberIs) {
  AdminApp app;
  // The platform counts as 10.0 for every case below, whatever system the tests run on.
  app.versionInfo.dwMajorVersion = 10;
  app.versionInfo.dwMinorVersion = 0;
  struct Case {
    // Against platform 10.0, a minimum of 10.0.1 is older only in the third number and is told.
    // 10.1 and 11.0 differ in the minor or major number and are not told, although the platform is
    // older there too. 9.9 and an empty minimum ask for nothing more.
    const char *minimum;
    bool older, majorOrMinor;
  } cases[] = {
      {"10.0.1", true, false}, {"10.0", false, false}, {"9.9", false, false},
      {"10.1", true, true},    {"11.0", true, true},   {"", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.minimum);
    catalogue_.Serve("7.4b3", c.minimum, {});
    std::vector<UINT> answers = {IDOK};
    // The platform's alert is shown before the up-to-date one, so its answer goes to the front.
    if (c.older && !c.majorOrMinor) answers.insert(answers.begin(), IDOK);
    std::vector<ShownAlert> alerts = Check(true, answers);
    ASSERT_EQ(alerts.size(), answers.size());
    if (answers.size() == 2) {
      EXPECT_EQ(alerts[0].message, General("MinimumWinOSVersion"));
      EXPECT_FALSE(alerts[0].cancelShown);
    }
    // Starts as true, so the cases that expect false also prove that the call writes its result.
    bool majorOrMinor = true;
    EXPECT_EQ(window_->IsWindowsOlderThanRequired(&majorOrMinor), c.older);
    EXPECT_EQ(majorOrMinor, c.majorOrMinor);
  }

  // Both told in one alert, the platform last.
  catalogue_.Serve("7.4", "10.0.1", {});
  std::vector<ShownAlert> alerts = Check(true, {IDOK, IDOK}, "update_newer_program_alert.png");
  ASSERT_EQ(alerts.size(), 2u);
  // The two messages share one alert, parted by an empty line, so only the up-to-date alert
  // follows and two answers are enough.
  EXPECT_EQ(alerts[0].message, NewerProgramText("7.4") + u"\r\n\r\n" + General("MinimumWinOSVersion"));
  // Nothing leads to quitting: there is no update service to hand over to.
  EXPECT_FALSE(window_->QuitForSoftwareUpdate());
  EXPECT_NE(WendockUtilityWindow::GetInstance(), nullptr);
}

TEST_F(CatalogueReadyTest, AListedStationWithOlderFirmwareIsMarkedAndItsUpdateOffered) {
  // Of the six stations only Attic is behind, with 7.5 against 7.6. Cellar has the same version,
  // Den has 7.2 against an older 7.1, Loft's product is not in the catalogue, Shed was not found
  // on the network, and Unread has no version to compare.
  catalogue_.Serve("7.4b3", "5.1", {{kProduct, "7.6", ""}, {kOtherProduct, "7.1", ""}});
  List(MakeListedStation("Attic", "02:00:00:00:00:01", kProduct, "7.5"));
  List(MakeListedStation("Cellar", "02:00:00:00:00:02", kProduct, "7.6"));
  List(MakeListedStation("Den", "02:00:00:00:00:03", kOtherProduct, "7.2"));
  List(MakeListedStation("Loft", "02:00:00:00:00:04", 122, "1.0"));
  List(MakeListedStation("Shed", "02:00:00:00:00:05", kProduct, "7.5", 0, false));
  List(MakeListedStation("Unread", "02:00:00:00:00:06", kProduct, ""));
  // Another station is selected first, so that the change to Attic after the offer can be seen.
  window_->SelectDevice(Listed("Cellar"));

  // Update... starts the install, which first warns that the station
  // restarts: cancelled here.
  std::vector<ShownAlert> alerts = Check(true, {IDOK, IDCANCEL}, "update_one_station_alert.png");
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[1].message, General("DiskUserWarningPrompt"));
  EXPECT_EQ(alerts[0].title, General("SoftwareUpdateTitle"));
  EXPECT_EQ(alerts[0].message, FormatLocalized(General("SUOneUpdatePrompt"), u"7.6", u"Attic"));
  EXPECT_EQ(alerts[0].okTitle, General("SoftwareUpdateButton"));
  EXPECT_EQ(alerts[0].cancelTitle, CString(u"Cancel"));
  EXPECT_TRUE(alerts[0].cancelShown);
  EXPECT_EQ(Flags("Attic"), 0x10);
  for (const char *current : {"Cellar", "Den", "Loft", "Unread"}) EXPECT_EQ(Flags(current), 0) << current;
  EXPECT_EQ(Flags("Shed"), 0) << "only stations found on the network are marked";
  // Update... selects the station.
  EXPECT_EQ(window_->selectedDevice ? window_->DeviceDisplayName(window_->selectedDevice) : "", "Attic");

  // Cancel leaves the selection alone.
  window_->SelectDevice(Listed("Cellar"));
  // The install was cancelled above, so Attic is still behind and is offered again; one alert is
  // all that comes when the offer is turned down.
  ASSERT_EQ(Check(true, {IDCANCEL}).size(), 1u);
  EXPECT_EQ(window_->DeviceDisplayName(window_->selectedDevice), "Cellar");
}

TEST_F(CatalogueReadyTest, AStationIsBehindOnItsVersionOrItsSourceVersion) {
  struct Case {
    // Being behind on either version is enough. With 7.6 on both sides, source 7.6.10 against
    // 7.6.12 makes an update. With 7.5 against 7.6, an update is due even though the station's
    // source 7.6.14 is ahead of 7.6.12.
    const char *label, *firmware, *sourceVersion, *catalogueVersion, *catalogueSource;
    bool newer;
  } cases[] = {
      {"older version", "7.5", nullptr, "7.6", "", true},
      {"same version", "7.6", nullptr, "7.6", "", false},
      {"newer version", "7.7", nullptr, "7.6", "", false},
      {"beta before release", "7.6b2", nullptr, "7.6", "", true},
      {"older source", "7.6", "7.6.10", "7.6", "7.6.12", true},
      {"same source", "7.6", "7.6.12", "7.6", "7.6.12", false},
      {"newer source, older version", "7.5", "7.6.14", "7.6", "7.6.12", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    catalogue_.Serve("7.4b3", "5.1", {{kProduct, c.catalogueVersion, c.catalogueSource}});
    BaseStation *station = MakeListedStation("Attic", "02:00:00:00:00:01", kProduct, c.firmware);
    // A null source version leaves the property unset, so those cases compare the firmware version
    // alone.
    if (c.sourceVersion) station->SetStringProperty(C("srcv"), c.sourceVersion, kModeDevice);
    List(station);
    // Either the update offered (its install cancelled at the restart
    // warning) or all up to date.
    if (c.newer) {
      ASSERT_EQ(Check(true, {IDOK, IDCANCEL}).size(), 2u);
    } else {
      ASSERT_EQ(Check(true, {IDOK}).size(), 1u);
    }
    // Both flags start as the opposite of what is expected, so a call that wrote nothing would
    // fail.
    bool newer = !c.newer, cached = true;
    CString version;
    ASSERT_EQ(window_->CheckFirmwareUpdateForDevice(Listed("Attic"), &newer, &cached, &version), 0);
    EXPECT_EQ(newer, c.newer);
    EXPECT_FALSE(cached);
    EXPECT_EQ(version, CString(c.catalogueVersion));
    // Empties the list for the next case, which lists a station with the same name and address.
    window_->RemoveListedDevices(true, true);
  }
}

TEST_F(CatalogueReadyTest, EverythingCurrentIsToldOnlyWhenTheUserAsked) {
  catalogue_.Serve("7.4b3", "5.1", {{kProduct, "7.6", ""}});
  List(MakeListedStation("Cellar", "02:00:00:00:00:02", kProduct, "7.6"));
  std::vector<ShownAlert> alerts = Check(true, {IDOK}, "update_up_to_date_alert.png");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, General("SoftwareUpdateTitle"));
  EXPECT_EQ(alerts[0].message, General("SoftwareUpdateEverythingUpToDate"));
  EXPECT_FALSE(alerts[0].cancelShown);

  // Takes back the mark of the user's check, so that the next one counts as the window's own. Only
  // the progress dialog has a handler then, and an alert would have none.
  window_->userRequestedUpdateCheck = false;
  EXPECT_TRUE(Check(false).empty());
}

TEST_F(CatalogueReadyTest, AnAutomaticCheckMarksOneStationQuietlyAndFailsQuietly) {
  catalogue_.Serve("7.4b3", "5.1", {{kProduct, "7.6", ""}});
  List(MakeListedStation("Attic", "02:00:00:00:00:01", kProduct, "7.5"));
  EXPECT_TRUE(Check(false).empty());
  EXPECT_EQ(Flags("Attic"), 0x10);
  EXPECT_EQ(window_->operationResult, 0);

  // Only the signature changes and the catalogue stays as it was, so the check fails on
  // verification. The failure shows in the operation result and in no alert.
  catalogue_.server().Set("/version.xml.signature", "not a signature");
  EXPECT_TRUE(Check(false).empty());
  EXPECT_NE(window_->operationResult, 0);
}

TEST_F(CatalogueReadyTest, SeveralStationsNeedingDownloadsAreOfferedEvenByAnAutomaticCheck) {
  // Attic with 7.5 against 7.6 and Den with 7.1 against 7.2 are both behind, each needing an image
  // of its own.
  catalogue_.Serve("7.4b3", "5.1", {{kProduct, "7.6", ""}, {kOtherProduct, "7.2", ""}});
  List(MakeListedStation("Attic", "02:00:00:00:00:01", kProduct, "7.5"));
  List(MakeListedStation("Den", "02:00:00:00:00:03", kOtherProduct, "7.1"));
  // Two images to download: the download dialog comes first; cancelled, it
  // ends the offer.
  EXPECT_TRUE(Check(false, {}, nullptr, IDCANCEL).empty());

  // With one of the two images in the cache, a single download is left.
  catalogue_.Cache(kProduct, "7.6", NumVersion("7.6"));
  EXPECT_TRUE(Check(false).empty());
  int count = 0, uncached = 0;
  ASSERT_EQ(window_->MarkDevicesWithFirmwareUpdates(&count, &uncached), 0);
  // The cached image still counts as an update for its station: two stations are behind, and one
  // of them needs a download.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(uncached, 1);
}

TEST_F(CatalogueReadyTest, WithoutACatalogueTheNewestCachedFirmwareCounts) {
  List(MakeListedStation("Attic", "02:00:00:00:00:01", kProduct, "7.5"));
  // Set to values the call would have to change if it wrote anything, so the checks below show
  // that they were left alone.
  bool newer = true, cached = false;
  CString version;
  // Nothing known: nothing is set.
  ASSERT_EQ(window_->CheckFirmwareUpdateForDevice(Listed("Attic"), &newer, &cached, &version), 0);
  EXPECT_TRUE(newer);
  EXPECT_TRUE(version.IsEmpty());

  catalogue_.Cache(kProduct, "7.6", NumVersion("7.6"));
  // The older version is cached last, so taking the latest file and not the newest version would
  // give 7.4.
  catalogue_.Cache(kProduct, "7.4", NumVersion("7.4"));
  ASSERT_EQ(window_->CheckFirmwareUpdateForDevice(Listed("Attic"), &newer, &cached, &version), 0);
  EXPECT_TRUE(newer);
  EXPECT_TRUE(cached);
  EXPECT_EQ(version, CString(u"7.6"));
  EXPECT_EQ(window_->CheckFirmwareUpdateForDevice(nullptr, &newer, &cached, &version), kParamErr);
}

// ---- Finding a station by its status ----

TEST_F(CatalogueReadyTest, TheFinderTakesProblemsFirstAndStationsOnTheNetworkBeforeScannedOnes) {
  struct Station {
    const char *name;
    int32_t flags;
    bool discovered;
  };
  // The problem bit 0x40 is looked for before the setup bit 0x20. A station on the network wins
  // even at a later bit: Bb with 0x20 beats the scanned Aa with 0x40. Among scanned stations the
  // first found in bit order is kept, so Aa with 0x40 beats Bb with 0x20. A bit outside the mask,
  // such as 0x08 with mask 0x70, finds nothing.
  struct Case {
    const char *label;
    std::vector<Station> stations;
    int32_t flags;
    const char *expected;  // null: none
  } cases[] = {
      {"problem before setup", {{"Aa", 0x20, true}, {"Bb", 0x40, true}}, 0x70, "Bb"},
      {"setup alone", {{"Aa", 0x20, true}, {"Bb", 0x40, true}}, 0x20, "Aa"},
      {"list order within a bit", {{"Aa", 0x40, true}, {"Bb", 0x40, true}}, 0x40, "Aa"},
      {"discovered at a later bit beats scanned", {{"Aa", 0x40, false}, {"Bb", 0x20, true}}, 0x70, "Bb"},
      {"first scanned kept", {{"Aa", 0x20, false}, {"Bb", 0x40, false}}, 0x70, "Bb"},
      {"first scanned kept across bits", {{"Aa", 0x40, false}, {"Bb", 0x20, false}}, 0x70, "Aa"},
      {"update bit", {{"Aa", 0x10, true}, {"Bb", 0x20, true}}, 0x10, "Aa"},
      {"nothing flagged", {{"Aa", 0, true}, {"Bb", 0x08, true}}, 0x70, nullptr},
  };
  // Counts on through all cases, so that no two stations share an address.
  uint8_t mac = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    window_->RemoveListedDevices(true, true);
    for (const Station &s : c.stations) {
      // Room for the 17 characters of the address and the closing zero.
      char radio[18];
      snprintf(radio, sizeof radio, "02:00:00:00:01:%02X", static_cast<unsigned>(++mac));
      List(MakeListedStation(s.name, radio, kProduct, "7.6", s.flags, s.discovered));
    }
    BaseStation *found = window_->FindDeviceByStatusFlags(false, c.flags);
    EXPECT_EQ(found ? WendockUtilityWindow::DeviceDisplayName(found) : std::string("none"),
              c.expected ? c.expected : "none");
    // The search for a station needing attention is the same search with this mask, so both must
    // give the same station.
    if (c.flags == 0x70) {
      EXPECT_EQ(window_->FindDeviceNeedingAttention(false), found);
    }
  }
}

TEST_F(CatalogueReadyTest, TheFinderMarksStationsWithUpdatesAndSelectsWhenAsked) {
  catalogue_.Serve("7.4b3", "5.1", {{kProduct, "7.6", ""}});
  window_->userRequestedUpdateCheck = false;
  // The check runs while the list is still empty: it loads the catalogue but has no station to
  // mark. Attic's flag further down therefore does not come from it.
  ASSERT_TRUE(Check(false).empty());
  List(MakeListedStation("Cellar", "02:00:00:00:00:02", kProduct, "7.6"));
  List(MakeListedStation("Attic", "02:00:00:00:00:01", kProduct, "7.5"));
  // Selects the station without an update first, so that the finder's own selection can be told
  // from the one before.
  window_->SelectDevice(Listed("Cellar"));
  BaseStation *found = window_->FindDeviceByStatusFlags(true, 0x10);
  ASSERT_EQ(found, Listed("Attic"));
  EXPECT_EQ(Flags("Attic"), 0x10);
  // The list's selected row must be the found station's row, which shows that the finder moved the
  // selection in the list itself.
  EXPECT_EQ(window_->deviceList.GetNextItem(-1, LVNI_SELECTED), window_->FindDeviceListIndex(found, false));
}

}  // namespace
