// Firmware images: a 32-byte header, the payload and a trailing Adler-32 of
// everything before it. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kWCPFirmwareHeaderSize = 32;
inline constexpr size_t kWCPFirmwareChecksumSize = 4;  // the trailing Adler-32
inline constexpr size_t kWCPFirmwareMinimumSize = 36;  // header, empty payload, checksum
// Largest image accepted from a file or a caller.
inline constexpr uint64_t kWCPFirmwareMaximumSize = 256ull * 1024 * 1024;
inline constexpr char kWCPFirmwareMagic[] = "CORVA-FIRMWARE";  // 14 characters and the NUL
inline constexpr uint8_t kWCPFirmwareNoUpload = 0x1;             // flags: the upload refuses the image

// The fields of an image; every output may be null. The payload pointer
// points into the image. kTooShortErr under 36 bytes, kImageRefusedErr for a wrong magic, kOverflowErr
// above kWCPFirmwareMaximumSize, kChecksumErr when verifying and the checksum differs,
// kParamErr for a null image.
int32_t WCP_ParseFirmwareHeader(const void *image, size_t size, bool verifyChecksum, uint32_t *productId,
                                uint32_t *version, uint8_t *flags, uint32_t *sourceVersion, uint32_t *reserved,
                                const uint8_t **payload, size_t *payloadSize);
// WCP_ParseFirmwareHeader with the checksum verified.
int32_t WCP_ParseFirmwareImage(const void *image, size_t size, uint32_t *productId, uint32_t *version,
                               uint8_t *flags, uint32_t *sourceVersion, uint32_t *reserved,
                               const uint8_t **payload, size_t *payloadSize);
// The fields an uploader needs, checksum verified.
int32_t WCP_GetFirmwareImageInfo(const void *image, size_t size, uint32_t *productId, uint32_t *version,
                                 uint8_t *flags, const uint8_t **payload, size_t *payloadSize);
// Reads the first 36 bytes of the file and parses them without checksum. The
// errno of a file that cannot be opened or read (kGenericErr without one),
// kNotRegularFileErr (whole_file.h) for a FIFO, socket or device, kSizeErr
// for a file under 36 bytes.
int32_t WCP_ReadFirmwareFileHeader(const char *path, uint32_t *productId, uint32_t *version, uint8_t *flags,
                                   uint32_t *sourceVersion, uint32_t *reserved);
