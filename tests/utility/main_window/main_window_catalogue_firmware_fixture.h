// The firmware upload fixture with an update catalogue on a local HTTP
// server, loaded by the main window's update engine.
#pragma once

#include <string>
#include <vector>

#include "app/firmware_upload/upload_firmware_dialog.h"
#include "app/progress/progress_dialog.h"
#include "app/update/update_engine.h"
#include "tests/utility/main_window/main_window_firmware_fixture.h"
#include "tests/app/update/update_test_keys.h"
#include "tests/support/http_test_server.h"

// A catalogue on a local HTTP server that offers version 7.7 for the
// station's product, the image signed by signingKey.
class MainWindowCatalogueFirmwareTest : public MainWindowFirmwareTest {
 protected:
  void ServeCatalogue(const std::vector<uint8_t> &image, size_t signingKey) {
    ServeSigned("/fw/7.7.basebinary", std::string(image.begin(), image.end()), signingKey);
    ServeSigned("/version.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                "<key>WendockUtilityWin</key><dict><key>version</key><string>5.6</string>"
                "<key>minimumOSVersion</key><string>6.1</string></dict><key>firmwareUpdates</key><array>"
                "<dict><key>productID</key><string>114</string><key>version</key><string>7.7</string>"
                "<key>location</key><string>" + server_.Url("/fw/7.7.basebinary") + "</string></dict>"
                "</array></dict></plist>\n",
                kUpdateKeyProduction);
    CSUWendock *engine = window_->updateEngine;
    ASSERT_NE(engine, nullptr);
    // Told to no window: the check's end must not close a later progress dialog.
    ASSERT_EQ(engine->StartUpdateCheck(nullptr, nullptr, true), 0);
    ASSERT_TRUE(PumpUntil([engine] {
      std::string version;
      return engine->GetUtilityVersion(&version) == 0;
    }));
  }
  void ServeSigned(const std::string &path, const std::string &body, size_t keyIndex) {
    server_.Set(path, body);
    const std::vector<uint8_t> signature = keys_.Sign(body, keyIndex);
    server_.Set(path + ".signature", std::string(signature.begin(), signature.end()));
  }
  // The upload dialog offers the catalogue's version first: OK takes it.
  static void TakeOfferedVersion() {
    ui::test::OnNextModal([](CDialog *dialog) {
      auto *popup = static_cast<CComboBox *>(dialog->GetDlgItem(IDC_FIRMWARE_VERSION_POPUP));
      CString selected;
      popup->GetLBText(popup->GetCurSel(), selected);
      EXPECT_EQ(selected.ToUtf8(), "7.7");
      ui::test::Click(dialog->GetDlgItem(IDOK));
    });
  }
  // The download's progress dialog stays until the engine's message.
  static void FinishDownload(CDialog *open, const char *screenshot) {
    auto *progress = static_cast<ProgressDialog *>(open);
    EXPECT_EQ(progress->Kind(), kProgressDownloading);
    if (screenshot) {
      EXPECT_TRUE(ui::test::Screenshot(progress, ScreenshotPath(screenshot)));
    }
    ASSERT_TRUE(PumpUntil([progress] { return progress->IsClosed(); })) << "the download never ended";
  }

  HttpTestServer server_;
  UpdateTestKeys keys_{"<key>updateCatalogURL</key><string>" + server_.Url("/version.xml") + "</string>"};
};
