// Firmware files for the upload tests: images written where the user picks
// them, and signed images put into the firmware cache.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/update/firmware_cache.h"
#include "tests/app/update/update_test_keys.h"
#include "tests/support/temp_folder.h"

// A folder of its own for the files a test chooses, removed with the object.
class FirmwareFolder {
 public:
  // Writes bytes as the file name in the folder; its path.
  std::string Write(const std::string &name, const std::vector<uint8_t> &bytes) const {
    const std::string file = folder_.File(name);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << file;
    return file;
  }

 private:
  TempFolder folder_{"wd-firmware-files"};
};

// The image as the cache keeps a downloaded version: signed by the
// production key of keys.
inline void PutInFirmwareCache(const UpdateTestKeys &keys, uint32_t product, const std::string &version,
                               const std::vector<uint8_t> &image) {
  std::string path;
  ASSERT_EQ(GetCachedFirmwarePath(product, version, &path), 0);
  ASSERT_EQ(WriteFileBytes(image.data(), image.size(), path), 0);
  const std::vector<uint8_t> signature = keys.Sign(image.data(), image.size(), kUpdateKeyProduction);
  ASSERT_EQ(WriteFileBytes(signature.data(), signature.size(), path + kSignatureSuffix), 0);
}
