// The firmware download dialog over the main window's update engine: a
// signed catalogue and images from a local HTTP server, the firmware cache in
// temporary user folders, stations in the main window's list.
#include "utility/firmware_download/firmware_download_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/progress/progress_dialog.h"
#include "utility/startup/admin_app.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/update/firmware_cache.h"
#include "app/update/update_engine.h"
#include "app/update/update_errors.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "platform/res/res_table_ids.h"
#include "platform/ui/ui_test_controls.h"
#include "station/common/station_errors.h"
#include "station/discovery/discovery.h"
#include "tests/utility/main_window/main_window_fixture.h"
#include "tests/app/update/update_test_catalogue.h"
#include "tests/app/update/update_test_keys.h"
#include "tests/support/http_test_server.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/recording_opener.h"

namespace {

using four_char_codes::C;

// Products with display names of their own, and the syFl bit of a station
// with new firmware.
constexpr int32_t kHoardbox = 106;
constexpr int32_t kBreeze = 107;
constexpr int32_t kSummit = 108;
constexpr int32_t kFlagFirmwareUpdate = 0x10;

// Polls in real time, because the HTTP server and the engine work by the wall clock and not by the
// clock that ui::test::AdvanceClock moves. Each round pumps this thread's messages, so that the
// windows hear of the engine's progress, then yields. The condition is asked before the first
// pump, so one already met returns true at once; if it is still unmet after 20 seconds the result
// is false.
bool WaitUntil(const std::function<bool()> &done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ui::test::Pump();
    std::this_thread::yield();
  }
  return true;
}

// Expected texts come from the general text table by key, so a reworded or translated string does
// not break the tests.
CString GeneralText(const char *key) {
  CString text;
  GetLocalizedString(kGeneralTextsTable, key, &text);
  return text;
}

// What a test compares of one list row. A row without a check box reads as unchecked here, so a
// test that must tell a locked row from an unchecked one looks at the item's state image as well.
struct Row {
  std::string title;
  bool checked;
  bool operator==(const Row &other) const { return title == other.title && checked == other.checked; }
};

// googletest finds this by argument-dependent lookup and uses it when a comparison of rows fails,
// so it has to stay in the namespace of Row. Without it the rows would be printed as raw bytes.
void PrintTo(const Row &row, std::ostream *out) {
  *out << "{" << row.title << ", " << row.checked << "}";
}

// Tests load a catalogue into the main window's engine, put images in the cache and stations in
// the list, queue handlers for the dialogs to come, and only then open the download dialog. That
// order matters: opening it runs a modal loop that returns when the dialog has ended, so whatever
// is to happen inside must be queued before.
class FirmwareDownloadDialogTest : public MainWindowTest {
 protected:
  // The keys carry a preference that points the catalogue address at the local server, so they are
  // made here, where the server's address is known. They must be in place before a test starts an
  // update check.
  void SetUp() override {
    MainWindowTest::SetUp();
    keys_ = std::make_unique<UpdateTestKeys>("<key>updateCatalogURL</key><string>" +
                                             server_.Url("/version.xml") + "</string>");
  }
  // The server is released first, while the window still exists, and the keys go last, so that
  // whatever the window still does while closing finds the test keys in place.
  void TearDown() override {
    server_.Release();
    MainWindowTest::TearDown();
    keys_.reset();
  }

  // Puts the body and its signature at two paths, the second being the first plus the signature
  // suffix. Calling it again for the same path replaces both, which lets a test swap a badly
  // signed image for a good one without touching the catalogue.
  void Serve(const std::string &path, const std::string &body, size_t keyIndex) {
    server_.Set(path, body);
    std::vector<uint8_t> signature = keys_->Sign(body, keyIndex);
    server_.Set(path + kSignatureSuffix, std::string(signature.begin(), signature.end()));
  }
  // The product's 7.6 image at /fw/<product>, its signature made with keyIndex.
  std::string ServeImage(int32_t product, size_t keyIndex) {
    std::vector<uint8_t> image = FirmwareImageFor(static_cast<uint32_t>(product), "7.6");
    std::string path = "/fw/" + std::to_string(product);
    // The string is built from the iterator range and not from a C string, so zero bytes inside
    // the image are kept and the signature covers the whole image.
    Serve(path, std::string(image.begin(), image.end()), keyIndex);
    return server_.Url(path);
  }
  // The engine loads a catalogue of these entries, and with internalEntries
  // an internal catalogue merged in.
  void LoadCatalogue(const std::string &entries, const std::string &internalEntries = "") {
    // The main catalogue is signed with the production key and the internal one with the quality
    // key. Both are served before the check starts, as the engine may ask for them from then on.
    Serve("/version.xml", CatalogueDocument("5.6", entries), kUpdateKeyProduction);
    // Stays empty when there are no internal entries; the engine then gets a null pointer for the
    // internal address and not an empty string.
    std::string internal;
    if (!internalEntries.empty()) {
      internal = server_.Url("/internal.xml");
      Serve("/internal.xml", CatalogueDocument("5.6", internalEntries), kUpdateKeyQuality);
    }
    RecordingWindow notify;
    ASSERT_EQ(0, window_->updateEngine->StartUpdateCheck(
                     notify.hwnd(), internal.empty() ? nullptr : internal.c_str(), true));
    // Either message ends the wait, so a failed check shows at once and not after the 20 seconds.
    // The count below then tells success from failure.
    ASSERT_TRUE(WaitUntil(
        [&] { return notify.Count(WM_WD_UPDATE_CHECK_DONE) + notify.Count(WM_WD_UPDATE_CHECK_FAILED); }));
    ASSERT_EQ(1u, notify.Count(WM_WD_UPDATE_CHECK_DONE));
  }
  // A verified image of the version in the firmware cache.
  void Cache(int32_t product, const std::string &version) {
    std::string path;
    ASSERT_EQ(0, GetCachedFirmwarePath(static_cast<uint32_t>(product), version, &path));
    std::vector<uint8_t> image = FirmwareImageFor(static_cast<uint32_t>(product), version);
    std::vector<uint8_t> signature = keys_->Sign(image.data(), image.size(), kUpdateKeyProduction);
    // The signature is written before the image, so at no moment does the image stand in the cache
    // without its signature.
    ASSERT_EQ(0, WriteFileBytes(signature.data(), signature.size(), path + kSignatureSuffix));
    ASSERT_EQ(0, WriteFileBytes(image.data(), image.size(), path));
  }
  // Goes by the loader's result and not by whether a file exists: an image that is there but
  // cannot be loaded counts as not cached.
  bool IsCached(int32_t product, const std::string &version) {
    std::vector<uint8_t> image;
    return LoadCachedFirmware(static_cast<uint32_t>(product), version, "", false, &image) == 0;
  }
  // A discovered station of the product in the main window's list.
  void AddStation(const char *name, const char *mac, int32_t product, int32_t flags) {
    // The raw pointer is handed to the window with the message below and is not deleted here. All
    // properties are set before that, because SendMessage returns only after the window has
    // handled the station.
    auto *station = new BaseStation();
    station->SetStringProperty(C("syNm"), name, kModeDevice);
    station->SetStringProperty(C("raMA"), mac, kModeDevice);
    station->SetIntProperty(C("syWD"), product, kModeDevice);
    station->SetIntProperty(C("syFl"), flags, kModeDevice);
    station->sourceFlags = kStationSourceDiscovery;
    window_->SendMessage(WM_WD_DEVICE_ADDED, TRUE, reinterpret_cast<LPARAM>(station));
  }

  // The result is null when the dialog has no such control or it is of another class; Rows then
  // returns no rows, which fails a comparison without a crash.
  static CListCtrl *EntryList(CDialog *dialog) {
    return dynamic_cast<CListCtrl *>(dialog->GetDlgItem(IDC_FIRMWARE_ENTRY_LIST));
  }
  // The titles are read from column 1, the same column in which the tests click a row's text.
  static std::vector<Row> Rows(CDialog *dialog) {
    std::vector<Row> rows;
    CListCtrl *list = EntryList(dialog);
    for (int item = 0; list && item < list->GetItemCount(); ++item) {
      rows.push_back({list->GetItemText(item, 1).ToUtf8(), list->GetCheck(item) != FALSE});
    }
    return rows;
  }
  static CString Text(CDialog *dialog, UINT id) {
    CString text;
    GetControlText(dialog, id, &text);
    return text;
  }
  // Screen coordinates, so that the dialog and its controls can be compared with each other and
  // across a resize.
  static CRect Rect(CWnd *window) {
    CRect rect;
    window->GetWindowRect(&rect);
    return rect;
  }
  // Lets the list's layout timer fire first: it would end the animation's
  // count of waiters.
  static void ToggleDetails(CDialog *dialog) {
    ui::test::AdvanceClock(kFirmwareListTimerMs);
    RunAnimated([dialog] { ui::test::Click(dialog->GetDlgItem(IDC_FIRMWARE_DETAILS)); });
  }
  // The next progress dialog waits for its download to end.
  static void AwaitDownload() {
    // To be called before the click that starts the download: that click returns only after the
    // progress dialog has closed. The handler itself waits for the dialog to be closed by the
    // engine's report and clicks nothing.
    ui::test::OnNextModal([](CDialog *open) {
      auto *progress = dynamic_cast<ProgressDialog *>(open);
      ASSERT_NE(progress, nullptr);
      EXPECT_EQ(progress->Kind(), kProgressDownloading);
      ASSERT_TRUE(WaitUntil([progress] { return progress->IsClosed(); })) << "the download never ended";
    });
  }

  HttpTestServer server_;
  std::unique_ptr<UpdateTestKeys> keys_;
};

TEST_F(FirmwareDownloadDialogTest, WithEveryNewestVersionCachedItClosesAtOnceWithOK) {
  // Older versions and products 0 and 1 are not offered, cached or not.
  LoadCatalogue(CatalogueEntry("106", "7.6", "", "a") + CatalogueEntry("106", "7.5", "", "b") +
                CatalogueEntry("107", "7.4", "", "c") + CatalogueEntry("1", "7.9", "", "d"));
  // These are the newest versions the catalogue has for the two products, 7.6 over 7.5 for 106 and
  // 7.4 for 107, so both flagged stations are served from the cache and no download is left.
  Cache(kHoardbox, "7.6");
  Cache(kBreeze, "7.4");
  AddStation("Cellar", "02:00:00:00:00:01", kHoardbox, kFlagFirmwareUpdate);
  AddStation("Attic", "02:00:00:00:00:02", kBreeze, kFlagFirmwareUpdate);
  // No modal handler is queued: a dialog that showed itself fails the test.
  EXPECT_EQ(IDOK, window_->RunFirmwareDownloadDialog(true));

  // Run a second time as an object of its own, because the window's method returns only the button
  // and the entries have to be read afterwards. They are read while the dialog object still lives.
  // Four catalogue entries shrink to two: 7.5 gives way to 7.6, and product 1 is dropped.
  FirmwareDownloadUpdateDialog dialog(window_, 0);
  EXPECT_EQ(IDOK, dialog.DoModal());
  KVTypeRef entries = dialog.Entries();
  ASSERT_EQ(2, KVArrayGetCount(entries));
  for (int32_t index = 0; index < 2; ++index) {
    KVTypeRef entry = KVArrayGetValueAtIndex(entries, index);
    // Compared by identity with the shared false constant, so an entry that lacks the key
    // altogether fails here too.
    EXPECT_EQ(kKVBooleanFalse, KVDictionaryGetValue(entry, kFirmwareUpdateAvailableKey));
    EXPECT_EQ(kKVBooleanFalse, KVDictionaryGetValue(entry, kFirmwareUpdateRequestedKey));
    EXPECT_NE(nullptr, KVDictionaryGetValue(entry, kFirmwareDataKey)) << "the cached image is loaded";
  }
}

TEST_F(FirmwareDownloadDialogTest, AProductNoStationHasIsUncheckedButCheckableAndACachedOneIsLocked) {
  LoadCatalogue(CatalogueEntry("106", "7.6", "", "a") + CatalogueEntry("107", "7.4", "", "b") +
                CatalogueEntry("108", "7.7", "", "c"));
  // Three products give three kinds of row: 106 has a flagged station and starts checked, 107 has
  // only an unflagged one and starts unchecked, and 108 is cached and cannot be checked.
  Cache(kSummit, "7.7");
  AddStation("Cellar", "02:00:00:00:00:01", kHoardbox, kFlagFirmwareUpdate);
  // A station without the update bit does not count.
  AddStation("Attic", "02:00:00:00:00:02", kBreeze, 0);
  const std::string hoardbox = "Hoardbox 7.6", breeze = "Wendock Breeze (802.11n) 7.4",
                    summit = "Wendock Summit (Simultaneous Dual-Band) 7.7";
  ui::test::OnNextModal([&](CDialog *dialog) {
    EXPECT_EQ(Rows(dialog), (std::vector<Row>{{hoardbox, true}, {breeze, false}, {summit, false}}));
    // The button's text follows the check boxes: Download while at least one row is checked,
    // Continue when none is.
    EXPECT_EQ(Text(dialog, IDOK), GeneralText("Download"));
    ToggleDetails(dialog);
    CListCtrl *list = EntryList(dialog);
    ASSERT_NE(list, nullptr);
    // A state image index of zero means the list draws no check box for the item.
    EXPECT_EQ(list->GetItemState(2, LVIS_STATEIMAGEMASK), 0u) << "a cached version shows no check box";

    // Row 1 turns on; row 2 has no box, so the click on it changes nothing.
    ui::test::ClickListCheckBox(list, 1);
    ui::test::ClickListCheckBox(list, 2);
    EXPECT_EQ(Rows(dialog), (std::vector<Row>{{hoardbox, true}, {breeze, true}, {summit, false}}));
    // A click on a row toggles its check box and selects nothing.
    ui::test::ClickListItem(list, 0, 1);
    // With the click on row 0 before, rows 0 and 1 both go from checked to unchecked and the
    // cached row 2 stays as it is. That leaves nothing checked, so the button turns to Continue
    // until row 1 is clicked once more.
    ui::test::ClickListItem(list, 1, 1);
    ui::test::ClickListItem(list, 2, 1);
    EXPECT_EQ(Rows(dialog), (std::vector<Row>{{hoardbox, false}, {breeze, false}, {summit, false}}));
    EXPECT_EQ(list->GetSelectedCount(), 0u);
    EXPECT_EQ(Text(dialog, IDOK), GeneralText("Continue"));
    ui::test::ClickListItem(list, 1, 1);
    EXPECT_EQ(Text(dialog, IDOK), GeneralText("Download"));

    // The keys move the focus without checking; Space toggles the focused row.
    const std::vector<Row> clicked = Rows(dialog);
    // Two steps down reach the last of the three rows, so the step up below lands on row 1. Space
    // then clears the Breeze box, the only one still checked.
    ui::test::PressKey(list, VK_DOWN);
    ui::test::PressKey(list, VK_DOWN);
    EXPECT_EQ(Rows(dialog), clicked);
    EXPECT_EQ(list->GetSelectedCount(), 0u);
    ui::test::PressKey(list, VK_UP);
    ui::test::PressKey(list, VK_SPACE);
    EXPECT_EQ(Rows(dialog), (std::vector<Row>{{hoardbox, false}, {breeze, false}, {summit, false}}));
    dialog->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, window_->RunFirmwareDownloadDialog(false));
}

TEST_F(FirmwareDownloadDialogTest, ContinueWithNothingCheckedEndsWithOKAndDownloadsNothing) {
  // A real, properly signed image is served, so a download started by mistake would succeed and
  // show both in the request count and in the cache.
  LoadCatalogue(CatalogueEntry("106", "7.6", "", ServeImage(kHoardbox, kUpdateKeyProduction)));
  AddStation("Cellar", "02:00:00:00:00:01", kHoardbox, kFlagFirmwareUpdate);
  ui::test::OnNextModal([&](CDialog *dialog) {
    ToggleDetails(dialog);
    // Clears the only checked row.
    ui::test::ClickListCheckBox(EntryList(dialog), 0);
    EXPECT_EQ(Text(dialog, IDOK), GeneralText("Continue"));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  EXPECT_EQ(IDOK, window_->RunFirmwareDownloadDialog(true));
  EXPECT_EQ(0, server_.Requests("/fw/106"));
  EXPECT_FALSE(IsCached(kHoardbox, "7.6"));
}

TEST_F(FirmwareDownloadDialogTest, ABadSignatureIsToldAndOKDownloadsAgain) {
  std::string good = ServeImage(kHoardbox, kUpdateKeyProduction);
  LoadCatalogue(CatalogueEntry("106", "7.6", "", good));
  // Replaces the image's signature at the address the catalogue already names. The catalogue
  // itself stays valid, so only the image's own check can fail.
  ServeImage(kHoardbox, kUpdateKeyQuality);
  AddStation("Cellar", "02:00:00:00:00:01", kHoardbox, kFlagFirmwareUpdate);
  // Made directly and not through the window, so that the handler can read the last result while
  // the dialog is still open.
  FirmwareDownloadUpdateDialog downloader(window_, 0);
  CString told;
  ui::test::OnNextModal([&](CDialog *dialog) {
    AwaitDownload();
    // Handlers are used in the order they were queued: the progress dialog takes the first, the
    // alert this one.
    ui::test::OnNextModal([&](CDialog *alert) {
      GetControlText(alert, IDC_ERROR_MESSAGE, &told);
      ui::test::Click(alert->GetDlgItem(IDOK));
    });
    // Returns after both the progress dialog and the alert have closed, so the alert's text and
    // the result can be checked right below.
    ui::test::Click(dialog->GetDlgItem(IDOK));
    EXPECT_EQ(told, GeneralText("binSignature"));
    EXPECT_EQ(downloader.LastResult(), kUpdateSignatureErr);
    EXPECT_FALSE(IsCached(kHoardbox, "7.6"));
    EXPECT_EQ(Rows(dialog), (std::vector<Row>{{"Hoardbox 7.6", true}})) << "still to download";
    EXPECT_EQ(Text(dialog, IDOK), GeneralText("Download"));

    // The same address now gives a good signature. The row is still checked, so OK asks for the
    // image again: one refused request and one good one make the two counted at the end.
    ServeImage(kHoardbox, kUpdateKeyProduction);
    AwaitDownload();
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  EXPECT_EQ(IDOK, downloader.DoModal());
  EXPECT_EQ(2, server_.Requests("/fw/106"));
  EXPECT_TRUE(IsCached(kHoardbox, "7.6"));
  KVTypeRef entry = KVArrayGetValueAtIndex(downloader.Entries(), 0);
  EXPECT_NE(nullptr, KVDictionaryGetValue(entry, kFirmwareDataKey));
}

TEST_F(FirmwareDownloadDialogTest, EachDownloadFailureIsToldWithItsMessageAndKept) {
  LoadCatalogue(CatalogueEntry("106", "7.6", "", "a"));
  AddStation("Cellar", "02:00:00:00:00:01", kHoardbox, kFlagFirmwareUpdate);
  // Errors about the image's content share one message, those about its signature or form a
  // second, and those of the connection a third. A cancel by the user shows nothing.
  struct Case {
    int32_t error;
    const char *messageKey;  // null: nothing is shown
  } cases[] = {
      {kUpdateWrongProductErr, "SoftwareUpdateBadFirmware"},
      {kSizeErr, "SoftwareUpdateBadFirmware"},
      {kTooShortErr, "SoftwareUpdateBadFirmware"},
      {kUpdateSignatureErr, "binSignature"},
      {kBadMagicErr, "binSignature"},
      {kImageRefusedErr, "binSignature"},
      {kTimeoutErr, "SoftwareUpdateDownloadError"},
      {kConnectionClosedErr, "SoftwareUpdateDownloadError"},
      {kCanceledErr, nullptr},
  };
  FirmwareDownloadUpdateDialog downloader(window_, 0);
  ui::test::OnNextModal([&](CDialog *dialog) {
    for (const Case &c : cases) {
      // Fresh for each case, so the cancelled one, for which no handler is queued, is compared
      // with an empty text.
      CString told;
      if (c.messageKey) {
        ui::test::OnNextModal([&](CDialog *alert) {
          GetControlText(alert, IDC_ERROR_MESSAGE, &told);
          ui::test::Click(alert->GetDlgItem(IDOK));
        });
      }
      // The test sends the engine's failure message itself, so no download runs and the
      // catalogue's location is not fetched. The dialog has to survive each failure, as the next
      // case uses the same one.
      dialog->SendMessage(WM_WD_FIRMWARE_DOWNLOAD_FAILED, static_cast<WPARAM>(c.error), 0);
      EXPECT_EQ(downloader.LastResult(), c.error);
      EXPECT_EQ(told, c.messageKey ? GeneralText(c.messageKey) : CString()) << c.error;
    }
    dialog->EndDialog(IDCANCEL);
  });
  downloader.DoModal();
}

TEST_F(FirmwareDownloadDialogTest, ACancelledDownloadEndsTheLoopWithoutAnAlert) {
  std::vector<uint8_t> image = FirmwareImageFor(kHoardbox, "7.6");
  std::string location = ServeImage(kHoardbox, kUpdateKeyProduction);
  // Replaces only the image's reply; the signature stays at its own path.
  server_.Set("/fw/106", HttpTestServer::Reply{std::string(image.begin(), image.end()), true, 4, true});
  // Both products name the same location, so one request count covers both downloads: a second one
  // starting would raise it from 1 to 2.
  LoadCatalogue(CatalogueEntry("106", "7.6", "", location) + CatalogueEntry("107", "7.4", "", location));
  AddStation("Cellar", "02:00:00:00:00:01", kHoardbox, kFlagFirmwareUpdate);
  AddStation("Attic", "02:00:00:00:00:02", kBreeze, kFlagFirmwareUpdate);
  FirmwareDownloadUpdateDialog downloader(window_, 0);
  ui::test::OnNextModal([&](CDialog *dialog) {
    ui::test::OnNextModal([&](CDialog *progress) {
      // Waits until the server has the request, so that the cancel hits a download under way and
      // not one that has yet to begin.
      ASSERT_TRUE(WaitUntil([&] { return server_.Requests("/fw/106") == 1; }));
      ui::test::Click(progress->GetDlgItem(IDCANCEL));
    });
    ui::test::Click(dialog->GetDlgItem(IDOK));
    // The engine's report of the cancel comes later and shows nothing.
    EXPECT_TRUE(WaitUntil([&] { return downloader.LastResult() == kCanceledErr; }));
    EXPECT_EQ(1, server_.Requests("/fw/106")) << "the second download never started";
    // After the cancel the dialog is back where it can be asked to download again.
    EXPECT_EQ(downloader.State(), kFirmwareDownloadRequested);
    EXPECT_EQ(Text(dialog, IDOK), GeneralText("Download"));
    dialog->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, downloader.DoModal());
  EXPECT_FALSE(IsCached(kHoardbox, "7.6"));
}

TEST_F(FirmwareDownloadDialogTest, CtrlOnARequestedCheckListsEveryVersion) {
  // The older 7.5 comes first in the catalogue, so a choice by position and not by version would
  // show up in the rows.
  LoadCatalogue(CatalogueEntry("106", "7.5", "", "a") + CatalogueEntry("106", "7.6", "", "b") +
                CatalogueEntry("107", "7.4", "", "c"));
  AddStation("Cellar", "02:00:00:00:00:01", kHoardbox, kFlagFirmwareUpdate);
  struct Case {
    bool requested;
    bool ctrlHeld;
    // Both conditions are needed for the full list. Even then only the newest version of product
    // 106 starts checked, and 7.5 is merely offered.
    std::vector<Row> rows;
  } cases[] = {
      {true, false, {{"Hoardbox 7.6", true}, {"Wendock Breeze (802.11n) 7.4", false}}},
      {false, true, {{"Hoardbox 7.6", true}, {"Wendock Breeze (802.11n) 7.4", false}}},
      {true,
       true,
       {{"Hoardbox 7.5", false}, {"Hoardbox 7.6", true}, {"Wendock Breeze (802.11n) 7.4", false}}},
  };
  for (const Case &c : cases) {
    // Set on the window in place of a held key; it has to be set before the dialog opens.
    window_->ctrlHeld = c.ctrlHeld;
    ui::test::OnNextModal([&](CDialog *dialog) {
      EXPECT_EQ(Rows(dialog), c.rows) << c.requested << c.ctrlHeld;
      dialog->EndDialog(IDCANCEL);
    });
    window_->RunFirmwareDownloadDialog(c.requested);
  }
}

TEST_F(FirmwareDownloadDialogTest, DetailsShowTheListUnderThePromptAndHideItAgain) {
  LoadCatalogue(CatalogueEntry("106", "7.6", "", "a") + CatalogueEntry("107", "7.4", "", "b"));
  AddStation("Cellar", "02:00:00:00:00:01", kHoardbox, kFlagFirmwareUpdate);
  ui::test::OnNextModal([&](CDialog *dialog) {
    CWnd *list = dialog->GetDlgItem(IDC_FIRMWARE_ENTRY_LIST);
    CWnd *details = dialog->GetDlgItem(IDC_FIRMWARE_DETAILS);
    // The positions before the list is shown, against which the growth and the return are
    // measured.
    CRect window = Rect(dialog), ok = Rect(dialog->GetDlgItem(IDOK)),
          help = Rect(dialog->GetDlgItem(IDC_FIRMWARE_HELP));
    EXPECT_FALSE(list->IsWindowVisible());
    EXPECT_EQ(Text(dialog, IDC_FIRMWARE_DETAILS), GeneralText("SoftwareUpdateShowDetails"));

    ToggleDetails(dialog);
    EXPECT_TRUE(list->IsWindowVisible());
    EXPECT_EQ(Text(dialog, IDC_FIRMWARE_DETAILS), GeneralText("SoftwareUpdateHideDetails"));
    CRect shownList = Rect(list), shownOK = Rect(dialog->GetDlgItem(IDOK));
    EXPECT_GT(shownOK.top, shownList.bottom) << "the buttons sit under the list";
    EXPECT_EQ(shownOK.top - ok.top, Rect(dialog).Height() - window.Height()) << "the dialog grows with them";
    EXPECT_EQ(Rect(dialog->GetDlgItem(IDC_FIRMWARE_HELP)).top - help.top, shownOK.top - ok.top);
    // The details button moves down with OK and stays in the same row.
    EXPECT_EQ(Rect(details).top, shownOK.top);

    ToggleDetails(dialog);
    EXPECT_FALSE(list->IsWindowVisible());
    // Hiding must undo the growth exactly; an error of one pixel would add up with each toggle.
    EXPECT_EQ(Rect(dialog), window);
    EXPECT_EQ(Rect(dialog->GetDlgItem(IDOK)), ok);
    EXPECT_EQ(Text(dialog, IDC_FIRMWARE_DETAILS), GeneralText("SoftwareUpdateShowDetails"));
    dialog->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, window_->RunFirmwareDownloadDialog(false));
}

TEST_F(FirmwareDownloadDialogTest, TheInternalCataloguePaintsTheDialogYellowAndNamesItself) {
  AddStation("Cellar", "02:00:00:00:00:01", kHoardbox, kFlagFirmwareUpdate);
  struct Case {
    bool internal;
    const char *screenshot;
  } cases[] = {{false, "firmware-download.png"}, {true, "firmware-download-internal.png"}};
  for (const Case &c : cases) {
    std::string main = CatalogueEntry("106", "7.6", "", "a");
    if (c.internal) {
      // The internal catalogue offers a beta for the same product as the main one.
      LoadCatalogue(main, CatalogueEntry("106", "7.7b2", "", "b"));
    } else {
      LoadCatalogue(main);
    }
    ui::test::OnNextModal([&](CDialog *dialog) {
      CString title;
      dialog->GetWindowText(title);
      CString expected = GeneralText("SoftwareUpdateTitle");
      if (c.internal) expected += CString((" *****INTERNAL: '" + server_.Url("/internal.xml") + "'").c_str());
      EXPECT_EQ(title, expected);
      CRect client;
      dialog->GetClientRect(&client);
      // A point two pixels in from the top right corner, where the dialog's background shows and
      // no control covers it.
      COLORREF corner = ui::test::PixelAt(dialog, CPoint(client.right - 2, 2));
      // The corner must be yellow with the internal catalogue and must not be without it.
      EXPECT_EQ(corner == RGB(255, 255, 0), c.internal) << std::hex << corner;
      EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotPath(c.screenshot)));
      dialog->EndDialog(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, window_->RunFirmwareDownloadDialog(false));
  }
}

TEST_F(FirmwareDownloadDialogTest, ScreenshotsWithTheDetailsShown) {
  const std::string few = CatalogueEntry("106", "7.6", "", "a") + CatalogueEntry("107", "7.4", "", "b") +
                          CatalogueEntry("108", "7.7", "", "c") + CatalogueEntry("108", "7.6.3", "", "d");
  std::string many = few;
  for (const char *product : {"102", "104", "105", "109", "113", "114"}) {
    many += CatalogueEntry(product, "7.6.4", "", "e");
  }
  Cache(kSummit, "7.7");
  AddStation("Cellar", "02:00:00:00:00:01", kHoardbox, kFlagFirmwareUpdate);
  AddStation("Loft", "02:00:00:00:00:02", 114, kFlagFirmwareUpdate);
  struct Case {
    // Refers to the strings above without copying them, so these must outlive the array.
    const std::string &entries;
    const char *screenshot;
  } cases[] = {{few, "firmware-download-details.png"}, {many, "firmware-download-scrolled.png"}};
  for (const Case &c : cases) {
    LoadCatalogue(c.entries);
    ui::test::OnNextModal([&](CDialog *dialog) {
      ToggleDetails(dialog);
      CListCtrl *list = EntryList(dialog);
      CRect client;
      list->GetClientRect(&client);
      // The client area leaves out a vertical scroll bar, so the check also covers the long list,
      // whose columns have less room.
      EXPECT_LE(list->GetColumnWidth(0) + list->GetColumnWidth(1), client.Width())
          << "no horizontal scrolling";
      EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotPath(c.screenshot)));
      dialog->EndDialog(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, window_->RunFirmwareDownloadDialog(false));
  }
}

TEST_F(FirmwareDownloadDialogTest, HelpOpensItsTopic) {
  RecordingOpener opener;
  AdminApp app;
  std::string help = opener.folder() + "/help";
  std::filesystem::create_directories(help);
  // Both the index and the topic page must exist. The application is pointed at the index, and the
  // dialog is expected to open the topic page beside it.
  for (const char *page : {"index.html", "2052.html"}) WriteFileText(help + "/" + page, "<html></html>");
  app.helpFilePath = CString((help + "/index.html").c_str());
  LoadCatalogue(CatalogueEntry("106", "7.6", "", "a"));
  AddStation("Cellar", "02:00:00:00:00:01", kHoardbox, kFlagFirmwareUpdate);
  ui::test::OnNextModal([&](CDialog *dialog) {
    ui::test::Click(dialog->GetDlgItem(IDC_FIRMWARE_HELP));
    dialog->EndDialog(IDCANCEL);
  });
  window_->RunFirmwareDownloadDialog(false);
  std::vector<std::string> start = opener.NextStart();
  // What was started comes as two strings, of which the second is the page.
  ASSERT_EQ(start.size(), 2u);
  EXPECT_EQ(start[1], help + "/2052.html");
}

}  // namespace
