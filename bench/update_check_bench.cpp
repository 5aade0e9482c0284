// An update check (fetch of catalogue and signature from a local HTTP
// server, signature check, parse, product index) of a 300-entry catalogue.
#include <benchmark/benchmark.h>

#include <string>

#include "app/update/update_engine.h"
#include "tests/app/update/update_test_keys.h"
#include "tests/support/http_test_server.h"
#include "tests/support/msg_recorder.h"

namespace {

// Builds a catalogue, signs it with a test key and serves both from a local HTTP server, then
// times whole checks by one engine that lives through all iterations. Each check reports its
// outcome as a message to the recording window, and the loop pumps until success or failure
// arrives.
std::string Catalogue(int entries) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                     "<key>WendockUtilityWin</key><dict><key>version</key><string>5.6</string></dict>"
                     "<key>firmwareUpdates</key><array>";
  for (int i = 0; i < entries; ++i) {
    // Entry 299 has product 129, version 7.9 and source version 7.6.5. With 300 entries, 30
    // products get ten versions each and no pair repeats.
    text += "<dict><key>productID</key><string>" + std::to_string(100 + i % 30) +
            "</string><key>version</key><string>7." + std::to_string(i / 30) +
            "</string><key>sourceVersion</key><string>7.6." + std::to_string(i % 7) +
            "</string><key>location</key><string>http://127.0.0.1/firmware/" + std::to_string(i) +
            ".basebinary</string></dict>";
  }
  return text + "</array></dict></plist>\n";
}

void BM_UpdateCheck(benchmark::State &state) {
  HttpTestServer server;
  UpdateTestKeys keys("<key>updateCatalogURL</key><string>" + server.Url("/version.xml") + "</string>");
  std::string catalogue = Catalogue(static_cast<int>(state.range(0)));
  // The signature covers the exact bytes served below, so the catalogue must not change after
  // this.
  std::vector<uint8_t> signature = keys.Sign(catalogue, kUpdateKeyProduction);
  server.Set("/version.xml", catalogue);
  server.Set("/version.xml.signature", std::string(signature.begin(), signature.end()));
  RecordingWindow window;
  CSUWendock engine;
  for (auto _ : state) {
    // Without this, the previous iteration's result would satisfy the wait at once.
    window.Clear();
    engine.StartUpdateCheck(window.hwnd(), nullptr, true);
    bool done = PumpUntil([&] {
      return window.Count(WM_WD_UPDATE_CHECK_DONE) + window.Count(WM_WD_UPDATE_CHECK_FAILED) > 0;
    });
    if (!done || window.Count(WM_WD_UPDATE_CHECK_DONE) == 0) {
      state.SkipWithError("the check failed");
      break;
    }
  }
  // Counts the catalogue's bytes alone, not the signature's.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * catalogue.size()));
}
BENCHMARK(BM_UpdateCheck)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
