/*
 * Runs the update engine against a local HTTP server, with a recording window for its messages and
 * a virtual clock for its waits. A test sets the server's replies, starts a check or download,
 * pumps messages until one reports success or failure, and then queries the engine. Pauses and
 * time-outs pass as the test advances the clock, so the retry tests wait for the engine to be
 * waiting before they do so. Downloads follow a finished check, which supplies the entries they
 * start from.
 */
#include "app/update/update_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/update/firmware_cache.h"
#include "app/update/update_errors.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "platform/sync/sync_clock.h"
#include "station/wcp/wcp_firmware.h"
#include "tests/app/update/update_test_catalogue.h"
#include "tests/app/update/update_test_keys.h"
#include "tests/support/http_test_server.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/temp_user_folders.h"
#include "tests/support/virtual_clock.h"

namespace {

class UpdateEngineTest : public VirtualClockTest {
 protected:
  // The order matters: the keys object loads station constants holding both the public keys and
  // the server's catalogue URL, so these are in place before the engine exists.
  void SetUp() override {
    VirtualClockTest::SetUp();
    keys_ = std::make_unique<UpdateTestKeys>("<key>updateCatalogURL</key><string>" +
                                             server_.Url("/version.xml") + "</string>");
    engine_ = std::make_unique<CSUWendock>();
  }
  // The server lets go of its replies while the engine still exists, and the keys outlast the
  // engine because destroying them loads constants without them.
  void TearDown() override {
    server_.Release();
    engine_.reset();
    keys_.reset();
    VirtualClockTest::TearDown();
  }

  // Publishes the body and, under the same path plus ".signature", a signature over exactly those
  // bytes. Another key index gives a well-formed signature by the wrong key. A later server_.Set
  // on the path alone changes how the body is sent and leaves the signature in place.
  void Serve(const std::string &path, const std::string &body, size_t keyIndex) {
    server_.Set(path, body);
    std::vector<uint8_t> signature = keys_->Sign(body, keyIndex);
    server_.Set(path + ".signature", std::string(signature.begin(), signature.end()));
  }
  void ServeBytes(const std::string &path, const std::vector<uint8_t> &bytes, size_t keyIndex) {
    Serve(path, std::string(bytes.begin(), bytes.end()), keyIndex);
  }

  // Pumps until the window got one of the two messages; its wParam.
  int32_t Finish(UINT done, UINT failed, LPARAM *lParam = nullptr) {
    // Counts cover everything recorded since the last Clear, so a test that runs several
    // operations must clear the window before each, or this returns at once on an old message.
    EXPECT_TRUE(PumpUntil([&] { return window_.Count(done) + window_.Count(failed) > 0; }));
    for (const RecordedMessage &m : window_.Messages()) {
      // Only the failure message yields its wParam and lParam. Success gives 0 and leaves lParam
      // as it was, and so does running out of pumping time, which the expectation above has then
      // already reported.
      if (m.message == failed) {
        if (lParam != nullptr) *lParam = m.lParam;
        return static_cast<int32_t>(m.wParam);
      }
    }
    return 0;
  }

  HttpTestServer server_;
  TempUserFolders folders_;
  std::unique_ptr<UpdateTestKeys> keys_;
  RecordingWindow window_;
  std::unique_ptr<CSUWendock> engine_;
};

TEST_F(UpdateEngineTest, SignedCatalogueLoadsAndAnswers) {
  Serve("/version.xml",
        CatalogueDocument(
            "5.6", CatalogueEntry("120", "7.6", "7.6.10", "a") + CatalogueEntry("120", "7.5", "7.6.12", "b") +
                       CatalogueEntry("120", "7.7", "7.6.10", "c") + CatalogueEntry("119", "7.1", "", "d")),
        kUpdateKeyProduction);
  std::string version;
  // Queries before the first finished check report that there is no catalogue, rather than an
  // empty version.
  EXPECT_EQ(kNotInitializedErr, engine_->GetUtilityVersion(&version));
  ASSERT_EQ(0, engine_->StartUpdateCheck(window_.hwnd(), nullptr, false));
  ASSERT_EQ(0, Finish(WM_WD_UPDATE_CHECK_DONE, WM_WD_UPDATE_CHECK_FAILED));
  std::vector<RecordedMessage> messages = window_.Messages();
  ASSERT_GE(messages.size(), 2u);
  // The last message before the final one is full progress, so a progress display reaches 100
  // before it is told that the check is done.
  EXPECT_EQ(WM_WD_DOWNLOAD_PROGRESS, messages[messages.size() - 2].message);
  EXPECT_EQ(100, messages[messages.size() - 2].lParam);

  ASSERT_EQ(0, engine_->GetUtilityVersion(&version));
  EXPECT_EQ("5.6", version);
  ASSERT_EQ(0, engine_->GetMinimumOSVersion(&version));
  EXPECT_EQ("6.1", version);
  KVOwned entries;
  ASSERT_EQ(0, engine_->GetFirmwareEntries(120, entries.out()));
  EXPECT_EQ(3, KVArrayGetCount(entries.get()));
  std::string source;
  // Source version 12 wins over newer versions with source version 10.
  ASSERT_EQ(0, engine_->GetNewestFirmwareVersion(120, &version, &source));
  EXPECT_EQ("7.5", version);
  EXPECT_EQ("7.6.12", source);
  KVOwned entry;
  EXPECT_EQ(0, engine_->FindFirmwareEntry(120, "7.7", "7.6.10", entry.out()));
  KVOwned none;
  // Version and source version must match within one entry: 7.7 and 7.6.12 both occur for product
  // 120, but in different entries.
  EXPECT_EQ(kNotFoundErr, engine_->FindFirmwareEntry(120, "7.7", "7.6.12", none.out()));
  EXPECT_EQ(kNotFoundErr, engine_->GetFirmwareEntries(121, none.out()));
  EXPECT_EQ(kParamErr, engine_->GetFirmwareEntries(0, none.out()));
}

TEST_F(UpdateEngineTest, BadSignatureFailsWithTheURLCopy) {
  // The main catalogue is signed with the quality key where the production key is needed, so the
  // check fails although the bytes are intact.
  Serve("/version.xml", CatalogueDocument("5.6", ""), kUpdateKeyQuality);
  std::string requested = server_.Url("/internal.xml");
  ASSERT_EQ(0, engine_->StartUpdateCheck(window_.hwnd(), requested.c_str(), true));
  LPARAM lParam = 0;
  EXPECT_EQ(kUpdateSignatureErr, Finish(WM_WD_UPDATE_CHECK_DONE, WM_WD_UPDATE_CHECK_FAILED, &lParam));
  // On failure lParam carries a copy of the URL given to StartUpdateCheck, not the address of the
  // main catalogue that failed.
  auto *url = reinterpret_cast<char *>(lParam);
  ASSERT_NE(nullptr, url);
  EXPECT_EQ(requested, url);
  // The receiver of the message owns the copy and must free it as an array.
  delete[] url;
  std::string version;
  EXPECT_EQ(kNotInitializedErr, engine_->GetUtilityVersion(&version));
}

TEST_F(UpdateEngineTest, DroppedFetchesRetryTenTimesThenFail) {
  // Only the signature's reply is set up to fail, so each attempt of the check ends there.
  server_.Set("/version.xml.signature", HttpTestServer::Reply{"0123456789", true, 0});
  ASSERT_EQ(0, engine_->StartUpdateCheck(window_.hwnd(), nullptr, false));
  // Each round ends a pause (or, should it catch one, a transfer's time-out,
  // which is just another failed attempt).
  for (int round = 0; round < 2 * kUpdateFetchAttempts && window_.Count(WM_WD_UPDATE_CHECK_FAILED) == 0;
       ++round) {
    // Advances only once something waits on the clock, because time moved before the pause began
    // would not shorten it. The loop is bounded at twice the attempts so that a stuck check fails
    // the test instead of hanging it.
    if (SyncClock_WaitForWaiters(1, 20000)) SyncClock_Advance(kUpdateRetryPauseMs);
    PumpPending();
  }
  int32_t err = Finish(WM_WD_UPDATE_CHECK_DONE, WM_WD_UPDATE_CHECK_FAILED);
  EXPECT_TRUE(err == kConnectionClosedErr || err == kTimeoutErr) << err;
  // An attempt timed out before its request was sent still connected: count
  // connections, which the server may still be taking from its queue.
  EXPECT_TRUE(PumpUntil([&] { return server_.Connections() >= kUpdateFetchAttempts; }));
  // The wait above proves at least this many connections; this proves there were no more.
  EXPECT_EQ(kUpdateFetchAttempts, server_.Connections());
  // The signature is fetched first, and without it the catalogue itself is not requested.
  EXPECT_EQ(0, server_.Requests("/version.xml"));
}

TEST_F(UpdateEngineTest, CancelEndsARetryPauseAtOnce) {
  server_.Set("/version.xml.signature", HttpTestServer::Reply{"0123456789", true, 0});
  ASSERT_EQ(0, engine_->StartUpdateCheck(window_.hwnd(), nullptr, false));
  // The first attempt failed; the check now pauses (no time advances here).
  ASSERT_TRUE(PumpUntil([&] { return server_.Requests("/version.xml.signature") == 1; }));
  // Makes sure the check is sitting in its pause, so the cancel below meets a wait and not a
  // transfer.
  ASSERT_TRUE(SyncClock_WaitForWaiters(1, 20000));
  engine_->Cancel();
  EXPECT_EQ(kCanceledErr, Finish(WM_WD_UPDATE_CHECK_DONE, WM_WD_UPDATE_CHECK_FAILED));
  // Still a single request: the cancel ended the pause without letting the next attempt start.
  EXPECT_EQ(1, server_.Requests("/version.xml.signature"));
}

TEST_F(UpdateEngineTest, SecondCheckWhileOneRunsTimesOut) {
  // The first check keeps failing and retrying: it cannot end while the
  // second waits, whichever waits the advance ends.
  server_.Set("/version.xml.signature", HttpTestServer::Reply{"0123456789", true, 0});
  ASSERT_EQ(0, engine_->StartUpdateCheck(window_.hwnd(), nullptr, false));
  ASSERT_TRUE(PumpUntil([&] { return server_.Requests("/version.xml.signature") == 1; }));
  // Starting a check blocks while another runs, so the second start needs its own thread and
  // leaves this one free to move the clock.
  auto second =
      std::async(std::launch::async, [&] { return engine_->StartUpdateCheck(nullptr, nullptr, true); });
  // Two waiters are the first check's own wait and the second caller's wait for an idle engine.
  // Advancing before both are there could miss the second.
  AdvanceWhenWaiting(2, kUpdateIdleWaitMs);
  EXPECT_EQ(kTimeoutErr, second.get());
  // The time-out hit only the second caller; the first check is still retrying and has to be ended
  // here.
  engine_->Cancel();
  EXPECT_EQ(kCanceledErr, Finish(WM_WD_UPDATE_CHECK_DONE, WM_WD_UPDATE_CHECK_FAILED));
}

TEST_F(UpdateEngineTest, InternalCatalogueMergesOnlyWithAGoodQualitySignature) {
  Serve("/version.xml", CatalogueDocument("5.6", CatalogueEntry("120", "7.6", "", "a")),
        kUpdateKeyProduction);
  std::string internal = server_.Url("/internal.xml");
  // A refused internal catalogue does not fail the check. With the production key the check
  // succeeds with the main catalogue's single entry; with the quality key the internal entry joins
  // it, making 2.
  struct Case {
    size_t keyIndex;
    int32_t entries;
  } cases[] = {{kUpdateKeyProduction, 1}, {kUpdateKeyQuality, 2}};
  for (const Case &c : cases) {
    Serve("/internal.xml", CatalogueDocument("5.7", CatalogueEntry("120", "7.7", "", "b")), c.keyIndex);
    // Without this the second round would find the first round's done message and read the old
    // catalogue.
    window_.Clear();
    ASSERT_EQ(0, engine_->StartUpdateCheck(window_.hwnd(), internal.c_str(), true));
    ASSERT_EQ(0, Finish(WM_WD_UPDATE_CHECK_DONE, WM_WD_UPDATE_CHECK_FAILED));
    KVOwned entries;
    ASSERT_EQ(0, engine_->GetFirmwareEntries(120, entries.out()));
    EXPECT_EQ(c.entries, KVArrayGetCount(entries.get()));
    EXPECT_EQ(c.entries == 2, engine_->UsesInternalCatalog());
    // The engine names the internal URL only if that catalogue was really merged, not merely
    // because it was requested.
    EXPECT_EQ(c.entries == 2 ? internal : std::string(), engine_->InternalCatalogURL());
  }
}

TEST_F(UpdateEngineTest, ProductsOfTheCatalogueAscend) {
  std::vector<uint32_t> products;
  EXPECT_EQ(kNotInitializedErr, engine_->GetFirmwareProductIDs(&products));
  // Product 120 appears twice and must be listed once. The order is numeric: sorted as text, 120
  // would come before 9.
  std::string entries = CatalogueEntry("120", "7.6", "", "a") + CatalogueEntry("9", "7.1", "", "b") +
                        CatalogueEntry("120", "7.5", "", "c") + CatalogueEntry("x", "7.1", "", "d") +
                        CatalogueEntry("1", "7.1", "", "e");
  Serve("/version.xml", CatalogueDocument("5.6", entries), kUpdateKeyProduction);
  ASSERT_EQ(0, engine_->StartUpdateCheck(window_.hwnd(), nullptr, true));
  ASSERT_EQ(0, Finish(WM_WD_UPDATE_CHECK_DONE, WM_WD_UPDATE_CHECK_FAILED));
  ASSERT_EQ(0, engine_->GetFirmwareProductIDs(&products));
  EXPECT_EQ(products, (std::vector<uint32_t>{1, 9, 120})) << "a product id that is no number is left out";
}

TEST_F(UpdateEngineTest, DownloadsAreVerifiedBeforeTheyAreCached) {
  ServeBytes("/fw/good", FirmwareImageFor(120, "7.6"), kUpdateKeyProduction);
  // Properly signed, but made for product 119 while its catalogue entry says 120, so the signature
  // alone cannot catch it.
  ServeBytes("/fw/other", FirmwareImageFor(119, "7.5"), kUpdateKeyProduction);
  // Genuine, signed images of other versions than their entries name.
  ServeBytes("/fw/older", FirmwareImageFor(120, "7.4"), kUpdateKeyProduction);
  ServeBytes("/fw/older-source", FirmwareImageFor(120, "7.8", "7.8.1"), kUpdateKeyProduction);
  ServeBytes("/fw/with-source", FirmwareImageFor(120, "7.9", "7.9.1"), kUpdateKeyProduction);
  Serve("/version.xml",
        CatalogueDocument("5.6", CatalogueEntry("120", "7.6", "", server_.Url("/fw/good")) +
                                     CatalogueEntry("120", "7.5", "", server_.Url("/fw/other")) +
                                     CatalogueEntry("120", "../x", "", server_.Url("/fw/good")) +
                                     CatalogueEntry("120", "7.7", "", server_.Url("/fw/older")) +
                                     CatalogueEntry("120", "7.8", "7.8.2", server_.Url("/fw/older-source")) +
                                     CatalogueEntry("120", "7.9", "", server_.Url("/fw/with-source"))),
        kUpdateKeyProduction);
  ASSERT_EQ(0, engine_->StartUpdateCheck(window_.hwnd(), nullptr, true));
  ASSERT_EQ(0, Finish(WM_WD_UPDATE_CHECK_DONE, WM_WD_UPDATE_CHECK_FAILED));
  // Version 7.7 is served a 7.4 image, and 7.8 an image with source version 7.8.1 where the entry
  // says 7.8.2; both are refused despite good signatures. For 7.9 the entry names no source
  // version, so there is nothing to contradict. The version becomes part of the cached file's
  // name, and "../x" is refused as a parameter.
  struct Case {
    const char *version;
    int32_t expected;
  } cases[] = {{"7.6", 0},
               {"7.5", kUpdateWrongProductErr},
               {"../x", kParamErr},
               {"7.7", kUpdateSignatureErr},
               {"7.8", kUpdateSignatureErr},
               {"7.9", 0}};
  for (const Case &c : cases) {
    window_.Clear();
    ASSERT_EQ(0, engine_->StartFirmwareDownload(window_.hwnd(), 120, c.version, nullptr));
    EXPECT_EQ(c.expected, Finish(WM_WD_FIRMWARE_DOWNLOAD_DONE, WM_WD_FIRMWARE_DOWNLOAD_FAILED)) << c.version;
  }
  std::vector<std::string> names;
  ASSERT_EQ(0, ListCachedFirmwareFiles(120, &names));
  // Sorted here so that the comparison does not depend on the order in which files are listed.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"7.6.basebinary", "7.9.basebinary"}), names)
      << "nothing refused is cached; an entry naming no source version takes the image's";
  std::string version;
  std::string source;
  EXPECT_EQ(0, engine_->FindNewestCachedFirmware(120, &version, &source));
  EXPECT_EQ("7.9", version);
  // The source version comes from the image, since the catalogue entry had none.
  EXPECT_EQ("7.9.1", source);
}

TEST_F(UpdateEngineTest, ADrippedCatalogueEndsTheCheckAtTheWholeRequestLimit) {
  // Data keeps trickling in, so a limit on silence would not end this transfer; only one on the
  // whole request does.
  HttpTestServer::Reply drip{std::string(100, 'x')};
  drip.dripMs = 8000;
  server_.Set("/version.xml.signature", drip);
  const uint64_t start = SyncClock_Now();
  ASSERT_EQ(0, engine_->StartUpdateCheck(window_.hwnd(), nullptr, true));
  // Virtual time may run to 120000 ms, twice the limit checked below, so a missing limit shows up
  // as a failure and not as an endless test.
  bool ended = AdvanceUntil([&] { return window_.Count(WM_WD_UPDATE_CHECK_FAILED) > 0; }, 2 * 60000);
  // The clock counts nanoseconds; dividing by 1000000 gives milliseconds.
  const uint64_t elapsedMs = (SyncClock_Now() - start) / 1000000;
  // Done before the assertions, because a failing ASSERT leaves the test at once.
  server_.Release();
  ASSERT_TRUE(ended);
  EXPECT_EQ(kTimeoutErr, Finish(WM_WD_UPDATE_CHECK_DONE, WM_WD_UPDATE_CHECK_FAILED));
  EXPECT_LE(elapsedMs, 60000u);
  EXPECT_EQ(0, server_.Requests("/version.xml"));
  // The engine is idle again: the next check starts at once.
  EXPECT_EQ(0, engine_->StartUpdateCheck(nullptr, nullptr, true));
}

}  // namespace

namespace {

TEST_F(UpdateEngineTest, CancelStopsARunningDownload) {
  std::vector<uint8_t> image = FirmwareImageFor(120, "7.6");
  ServeBytes("/fw/slow", image, kUpdateKeyProduction);
  // Replaces only the image's reply with a slow one; the signature that ServeBytes published stays
  // and matches the same bytes.
  server_.Set("/fw/slow", HttpTestServer::Reply{std::string(image.begin(), image.end()), true, 4, true});
  Serve("/version.xml", CatalogueDocument("5.6", CatalogueEntry("120", "7.6", "", server_.Url("/fw/slow"))),
        kUpdateKeyProduction);
  ASSERT_EQ(0, engine_->StartUpdateCheck(window_.hwnd(), nullptr, true));
  ASSERT_EQ(0, Finish(WM_WD_UPDATE_CHECK_DONE, WM_WD_UPDATE_CHECK_FAILED));
  window_.Clear();
  // No version is named, so the engine picks the entry itself, and product 120 has just one.
  ASSERT_EQ(0, engine_->StartFirmwareDownload(window_.hwnd(), 120, nullptr, nullptr));
  // Waits until the server has the request, so the cancel meets a transfer under way and not a
  // download still to start.
  ASSERT_TRUE(PumpUntil([&] { return server_.Requests("/fw/slow") == 1; }));
  engine_->Cancel();
  EXPECT_EQ(kCanceledErr, Finish(WM_WD_FIRMWARE_DOWNLOAD_DONE, WM_WD_FIRMWARE_DOWNLOAD_FAILED));
  EXPECT_EQ(1, server_.Requests("/fw/slow"));
  std::vector<std::string> names;
  // The part already received leaves no file in the cache, and a product with no cached files is
  // reported as not found rather than as an empty list.
  EXPECT_EQ(kNotFoundErr, ListCachedFirmwareFiles(120, &names));
}

}  // namespace
