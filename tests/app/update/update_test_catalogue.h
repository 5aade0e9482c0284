// Update catalogues and firmware images made by tests: catalogue entries
// and documents as XML property lists, and firmware images of a product and
// version.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/text/text_numbers.h"
#include "station/wcp/wcp_firmware.h"
#include "tests/support/wcp_golden.h"

inline std::string CatalogueEntry(const std::string &product, const std::string &version,
                                  const std::string &sourceVersion, const std::string &location) {
  std::string text = "<dict><key>productID</key><string>" + product + "</string><key>version</key><string>" +
                     version + "</string><key>location</key><string>" + location + "</string>";
  if (!sourceVersion.empty()) text += "<key>sourceVersion</key><string>" + sourceVersion + "</string>";
  return text + "</dict>";
}

inline std::string CatalogueDocument(const std::string &utilityVersion, const std::string &entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>WendockUtilityWin</key><dict><key>version</key><string>" +
         utilityVersion +
         "</string><key>minimumOSVersion</key><string>6.1</string></dict>"
         "<key>firmwareUpdates</key><array>" +
         entries + "</array></dict></plist>\n";
}

// The image with its header's version and source version read from the
// texts (":vers" and ":svers"; an empty source version is 0) and its trailing
// Adler-32 checksum made anew.
inline std::vector<uint8_t> WithHeaderVersion(std::vector<uint8_t> image, const std::string &version,
                                              const std::string &sourceVersion = "") {
  uint32_t number = 0;
  EXPECT_EQ(0, TextToNumVersion(version.c_str(), version.size(), &number)) << version;
  uint32_t source = sourceVersion.empty() ? 0 : TextToVersion(sourceVersion.c_str(), sourceVersion.size());
  golden::Put32(&image, 20, number);
  image[15] = static_cast<uint8_t>(source >> 24);
  for (int i = 0; i < 3; ++i) image[24 + i] = static_cast<uint8_t>(source >> (16 - 8 * i));
  size_t checked = image.size() - 4;
  golden::Put32(&image, checked, golden::Adler(image.data(), checked));
  return image;
}

// The smallest image the firmware check accepts: magic, the product id at
// offset 16, the versions, a checksum.
inline std::vector<uint8_t> FirmwareImageFor(uint32_t product, const std::string &version,
                                             const std::string &sourceVersion = "") {
  std::vector<uint8_t> image(kWCPFirmwareMinimumSize + 4, 0x11);
  memcpy(image.data(), kWCPFirmwareMagic, sizeof kWCPFirmwareMagic);
  golden::Put32(&image, 16, product);
  return WithHeaderVersion(std::move(image), version, sourceVersion);
}
