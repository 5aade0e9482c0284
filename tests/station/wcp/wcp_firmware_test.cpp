/*
 * Builds small firmware images in memory and checks how they are parsed, refused and read from
 * disk. An image has a 32-byte header, the payload and a big-endian Adler-32 over everything
 * before it, so the smallest one takes 36 bytes. Tests start from a valid image and damage one
 * part, which ties each error to one check.
 */
#include "station/wcp/wcp_firmware.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/kv/kv_errors.h"
#include "platform/files/whole_file.h"
#include "station/common/station_errors.h"
#include "station/wcp/wcp_message.h"
#include "tests/support/temp_folder.h"

namespace {

// Fields are given values with distinct bytes, so a swapped or shifted read shows up in the
// comparison.
std::vector<uint8_t> Image(size_t payload, uint8_t flags = 0) {
  std::vector<uint8_t> image(kWCPFirmwareMinimumSize + payload, 0);
  memcpy(image.data(), kWCPFirmwareMagic, sizeof(kWCPFirmwareMagic));
  // The source version is split: its first byte stands at offset 15 and the other three at 24 to
  // 26, which together read as 0x01020304.
  image[15] = 0x01;
  WCP_WriteBig32(106, image.data() + 16);
  WCP_WriteBig32(0x07060500, image.data() + 20);
  image[24] = 0x02;
  image[25] = 0x03;
  image[26] = 0x04;
  image[27] = flags;
  WCP_WriteBig32(0xCAFEF00D, image.data() + 28);
  for (size_t i = 0; i < payload; ++i) image[32 + i] = static_cast<uint8_t>(i * 13);
  // Has to come last, because the sum covers the header, flags and payload written above.
  WCP_WriteBig32(WCP_Adler32(1, 5000, image.data(), image.size() - 4), image.data() + image.size() - 4);
  return image;
}

TEST(WCPFirmware, FieldsOfAValidImage) {
  std::vector<uint8_t> image = Image(10, 0x81);
  uint32_t product = 0, version = 0, source = 0, reserved = 0;
  uint8_t flags = 0;
  const uint8_t *payload = nullptr;
  size_t payloadSize = 0;
  ASSERT_EQ(WCP_ParseFirmwareImage(image.data(), image.size(), &product, &version, &flags, &source, &reserved,
                                   &payload, &payloadSize),
            0);
  EXPECT_EQ(product, 106u);
  EXPECT_EQ(version, 0x07060500u);
  EXPECT_EQ(flags, 0x81);
  EXPECT_EQ(source, 0x01020304u);
  EXPECT_EQ(reserved, 0xCAFEF00Du);
  // The payload pointer leads into the caller's buffer, so it is valid only as long as the image
  // is.
  EXPECT_EQ(payload, image.data() + 32);
  EXPECT_EQ(payloadSize, 10u);

  std::vector<uint8_t> empty = Image(0);
  ASSERT_EQ(WCP_GetFirmwareImageInfo(empty.data(), empty.size(), &product, nullptr, nullptr, nullptr,
                                     &payloadSize),
            0);
  EXPECT_EQ(payloadSize, 0u);
}

TEST(WCPFirmware, RefusedImages) {
  std::vector<uint8_t> image = Image(0);
  EXPECT_EQ(WCP_ParseFirmwareHeader(image.data(), 35, false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr),
            kTooShortErr);
  std::vector<uint8_t> noNul = Image(4);
  // The sum is not renewed after this change, yet the expected error is not kChecksumErr: the
  // header is refused before the checksum is compared.
  noNul[14] = 'X';
  EXPECT_EQ(WCP_ParseFirmwareImage(noNul.data(), noNul.size(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr),
            kImageRefusedErr);

  std::vector<uint8_t> flipped = Image(8);
  // Offset 35 lies in the payload, so the header stays intact and the header parser below still
  // accepts the image.
  flipped[35] ^= 0x10;
  EXPECT_EQ(WCP_ParseFirmwareImage(flipped.data(), flipped.size(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr),
            kChecksumErr);
  uint32_t product = 0;
  EXPECT_EQ(WCP_ParseFirmwareHeader(flipped.data(), flipped.size(), false, &product, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(product, 106u);
  // The buffer holds only 36 bytes, so the size must be refused before anything is read at that
  // length.
  EXPECT_EQ(WCP_ParseFirmwareHeader(image.data(), kWCPFirmwareMaximumSize + 1, false, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr),
            kOverflowErr);
}

class WCPFirmwareFile : public ::testing::Test {
 protected:
  std::string Write(const std::string &name, const std::vector<uint8_t> &bytes) {
    std::string path = folder_.File(name);
    FILE *file = fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    return path;
  }

  TempFolder folder_;
};

TEST_F(WCPFirmwareFile, ReadsTheHeaderWithoutChecksum) {
  std::vector<uint8_t> image = Image(0);
  // Without a payload the checksum fills offsets 32 to 35, so this damages the sum alone.
  image[35] ^= 0xFF;
  std::string path = Write("bad-sum.bin", image);
  uint32_t product = 0, version = 0, source = 0, reserved = 0;
  // Starts as nonzero so that the expected 0 proves the flags were written.
  uint8_t flags = 0xFF;
  ASSERT_EQ(WCP_ReadFirmwareFileHeader(path.c_str(), &product, &version, &flags, &source, &reserved), 0);
  EXPECT_EQ(product, 106u);
  EXPECT_EQ(source, 0x01020304u);
  EXPECT_EQ(flags, 0);

  std::string shortFile = Write("short.bin", std::vector<uint8_t>(image.begin(), image.begin() + 35));
  EXPECT_EQ(WCP_ReadFirmwareFileHeader(shortFile.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr), kSizeErr);
  std::string missing = folder_.File("missing.bin");
  // A file that cannot be opened yields the plain errno value.
  EXPECT_EQ(WCP_ReadFirmwareFileHeader(missing.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr), ENOENT);
  // A FIFO nobody writes to is refused, not waited on.
  std::string fifo = folder_.File("fifo.bin");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(WCP_ReadFirmwareFileHeader(fifo.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr),
            kNotRegularFileErr);
}

}  // namespace
