/*
 * Splits a firmware image into header fields and payload, and can read the fields straight from a
 * file. The image wrappers end in WCP_ParseFirmwareHeader, which finishes its checks before it
 * writes an output, so a failed call leaves the outputs untouched. The file reader gives that
 * function the first 36 bytes with the checksum off.
 */
#include "station/wcp/wcp_firmware.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/kv/kv_errors.h"
#include "platform/files/whole_file.h"
#include "station/common/station_errors.h"
#include "station/wcp/wcp_message.h"

int32_t WCP_ParseFirmwareHeader(const void *image, size_t size, bool verifyChecksum, uint32_t *productId,
                                uint32_t *version, uint8_t *flags, uint32_t *sourceVersion, uint32_t *reserved,
                                const uint8_t **payload, size_t *payloadSize) {
  if (image == nullptr) return kParamErr;
  if (size < kWCPFirmwareMinimumSize) return kTooShortErr;
  if (size > kWCPFirmwareMaximumSize) return kOverflowErr;
  const auto *bytes = static_cast<const uint8_t *>(image);
  // sizeof counts the NUL, so 15 bytes are compared and byte 15 is left for the source version.
  if (memcmp(bytes, kWCPFirmwareMagic, sizeof(kWCPFirmwareMagic)) != 0) return kImageRefusedErr;
  if (verifyChecksum && WCP_ReadBig32(bytes + size - 4) != WCP_Adler32(1, 5000, bytes, size - 4)) {
    return kChecksumErr;
  }
  if (productId != nullptr) *productId = WCP_ReadBig32(bytes + 16);
  if (version != nullptr) *version = WCP_ReadBig32(bytes + 20);
  if (flags != nullptr) *flags = bytes[27];
  // The top byte sits apart from the other three: 01 at offset 15 and 02 03 04 at 24 to 26 give
  // 0x01020304.
  if (sourceVersion != nullptr) {
    *sourceVersion = (uint32_t{bytes[15]} << 24) | (uint32_t{bytes[24]} << 16) | (uint32_t{bytes[25]} << 8) |
                     bytes[26];
  }
  if (reserved != nullptr) *reserved = WCP_ReadBig32(bytes + 28);
  if (payload != nullptr) *payload = bytes + kWCPFirmwareHeaderSize;
  // The minimum size covers header and checksum, so an image of 100 bytes has a payload of 64.
  if (payloadSize != nullptr) *payloadSize = size - kWCPFirmwareMinimumSize;
  return 0;
}

int32_t WCP_ParseFirmwareImage(const void *image, size_t size, uint32_t *productId, uint32_t *version,
                               uint8_t *flags, uint32_t *sourceVersion, uint32_t *reserved,
                               const uint8_t **payload, size_t *payloadSize) {
  return WCP_ParseFirmwareHeader(image, size, true, productId, version, flags, sourceVersion, reserved, payload,
                                 payloadSize);
}

int32_t WCP_GetFirmwareImageInfo(const void *image, size_t size, uint32_t *productId, uint32_t *version,
                                 uint8_t *flags, const uint8_t **payload, size_t *payloadSize) {
  return WCP_ParseFirmwareImage(image, size, productId, version, flags, nullptr, nullptr, payload, payloadSize);
}

int32_t WCP_ReadFirmwareFileHeader(const char *path, uint32_t *productId, uint32_t *version, uint8_t *flags,
                                   uint32_t *sourceVersion, uint32_t *reserved) {
  if (path == nullptr) return kParamErr;
  int fd = -1;
  if (int err = OpenRegularFileForReading(path, &fd); err != 0) return err;
  FILE *file = fdopen(fd, "rb");
  if (file == nullptr) {
    // A failed fdopen does not take over the descriptor; after a successful one fclose closes it.
    close(fd);
    return kGenericErr;
  }
  uint8_t bytes[kWCPFirmwareMinimumSize];
  size_t count = fread(bytes, 1, sizeof(bytes), file);
  // Taken before fclose, which may change errno. A short count without a stream error is the end
  // of the file.
  int32_t err = count < sizeof(bytes) && ferror(file) ? (errno != 0 ? errno : kGenericErr) : 0;
  fclose(file);
  if (err != 0) return err;
  if (count < sizeof(bytes)) return kSizeErr;
  // In a longer file these 36 bytes do not end in the checksum. The payload outputs stay null
  // because they would point into this local buffer.
  return WCP_ParseFirmwareHeader(bytes, sizeof(bytes), false, productId, version, flags, sourceVersion, reserved,
                                 nullptr, nullptr);
}
