// A signed update catalogue served from the local HTTP server, with the
// test keys in use and the catalogue's address set, and stations as the
// discovery reports them with their product and firmware version.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/update/firmware_cache.h"
#include "core/base/four_char_code.h"
#include "station/discovery/discovery.h"
#include "station/model/base_station.h"
#include "station/wcp/wcp_firmware.h"
#include "tests/app/update/update_test_keys.h"
#include "tests/support/http_test_server.h"

struct CatalogueFirmware {
  int product;
  std::string version;
  std::string sourceVersion;  // empty: none
};

class UpdateCatalogueServer {
 public:
  UpdateCatalogueServer()
      : keys_(std::make_unique<UpdateTestKeys>("<key>updateCatalogURL</key><string>" + server_.Url("/version.xml") +
                                               "</string>")) {}
  ~UpdateCatalogueServer() { server_.Release(); }

  static std::string Text(const std::string &utilityVersion, const std::string &minimumOSVersion,
                          const std::vector<CatalogueFirmware> &firmware) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>WendockUtilityWin</key><dict><key>version</key><string>" +
                       utilityVersion + "</string><key>minimumOSVersion</key><string>" + minimumOSVersion +
                       "</string></dict><key>firmwareUpdates</key><array>";
    for (const CatalogueFirmware &entry : firmware) {
      text += "<dict><key>productID</key><string>" + std::to_string(entry.product) +
              "</string><key>version</key><string>" + entry.version +
              "</string><key>location</key><string>http://127.0.0.1/firmware/" + std::to_string(entry.product) +
              ".basebinary</string>";
      if (!entry.sourceVersion.empty()) {
        text += "<key>sourceVersion</key><string>" + entry.sourceVersion + "</string>";
      }
      text += "</dict>";
    }
    return text + "</array></dict></plist>\n";
  }

  // Serves the catalogue with its production signature.
  void Serve(const std::string &catalogue) {
    server_.Set("/version.xml", catalogue);
    std::vector<uint8_t> signature = keys_->Sign(catalogue, kUpdateKeyProduction);
    server_.Set("/version.xml.signature", std::string(signature.begin(), signature.end()));
  }
  void Serve(const std::string &utilityVersion, const std::string &minimumOSVersion,
             const std::vector<CatalogueFirmware> &firmware) {
    Serve(Text(utilityVersion, minimumOSVersion, firmware));
  }

  // Puts a firmware image of the product with that version (as text and in
  // its header) into the firmware cache, signed with the production key.
  void Cache(int product, const std::string &versionText, uint32_t headerVersion) {
    std::vector<uint8_t> image(kWCPFirmwareMinimumSize + 8, 0x5A);
    memcpy(image.data(), kWCPFirmwareMagic, sizeof kWCPFirmwareMagic);
    for (int i = 0; i < 4; ++i) {
      image[16 + i] = static_cast<uint8_t>(static_cast<uint32_t>(product) >> (24 - 8 * i));
      image[20 + i] = static_cast<uint8_t>(headerVersion >> (24 - 8 * i));
    }
    std::string path;
    ASSERT_EQ(GetCachedFirmwarePath(static_cast<uint32_t>(product), versionText, &path), 0);
    std::vector<uint8_t> signature = keys_->Sign(image.data(), image.size(), kUpdateKeyProduction);
    ASSERT_EQ(WriteFileBytes(signature.data(), signature.size(), path + kSignatureSuffix), 0);
    ASSERT_EQ(WriteFileBytes(image.data(), image.size(), path), 0);
  }

  const UpdateTestKeys &keys() const { return *keys_; }
  HttpTestServer &server() { return server_; }

 private:
  HttpTestServer server_;
  std::unique_ptr<UpdateTestKeys> keys_;
};

// A station as a DNS-SD advertisement lists it (discovered), or as the
// wireless scan does.
inline BaseStation *MakeListedStation(const std::string &name, const std::string &radioMAC, int product,
                                      const std::string &firmware, int32_t flags = 0, bool discovered = true) {
  using four_char_codes::C;
  auto *station = new BaseStation();
  station->SetStringProperty(C("syNm"), name.c_str(), kModeDevice);
  station->SetStringProperty(C("raMA"), radioMAC.c_str(), kModeDevice);
  station->SetIntProperty(C("syWD"), product, kModeDevice);
  if (!firmware.empty()) station->SetStringProperty(C("syVs"), firmware.c_str(), kModeDevice);
  station->SetIntProperty(C("syFl"), flags, kModeDevice);
  station->sourceFlags = discovered ? kStationSourceDiscovery : 0;
  return station;
}
