// Update catalogues and firmware images made by tests: catalogue entries
// and documents as XML property lists, and the smallest image the firmware
// check accepts for a product.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "station/wcp/wcp_firmware.h"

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

// Magic, the product id at offset 16 and the trailing Adler-32 checksum.
inline std::vector<uint8_t> FirmwareImageFor(uint32_t product) {
  std::vector<uint8_t> image(kWCPFirmwareMinimumSize + 4, 0x11);
  memcpy(image.data(), kWCPFirmwareMagic, sizeof kWCPFirmwareMagic);
  for (int i = 0; i < 4; ++i) image[16 + i] = static_cast<uint8_t>(product >> (24 - 8 * i));
  size_t checked = image.size() - 4;
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < checked; ++i) {
    a = (a + image[i]) % 65521;
    b = (b + a) % 65521;
  }
  uint32_t sum = (b << 16) | a;
  for (int i = 0; i < 4; ++i) image[checked + i] = static_cast<uint8_t>(sum >> (24 - 8 * i));
  return image;
}
