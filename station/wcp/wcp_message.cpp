/*
 * Turns message headers and property element headers into their big-endian wire form and back, and
 * supplies the Adler-32 and the password scrambling they need. Building fills the fields,
 * scrambles the password and computes the checksums last; parsing goes the other way, verifying
 * the checksum on the wire bytes before any word is converted. The parsers write their output only
 * after the checks have passed.
 */
#include "station/wcp/wcp_message.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>

#include "core/kv/kv_errors.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"

namespace {

constexpr uint32_t kAdlerModulus = 65521;
// The most bytes b can take before it must be reduced. With a and b at 65520 and every byte 255,
// 5552 bytes bring b to 4294690200, just under 2^32; one more byte could overflow it.
constexpr size_t kAdlerLargestBlock = 5552;

#if defined(__SSE2__)
// The sum of the four 32-bit lanes.
uint32_t Lanes(__m128i v) {
  // Adds the swapped halves, then the swapped neighbours: 1, 2, 3, 4 becomes 4, 6, 4, 6 and then
  // 10 in each lane.
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}
#endif

constexpr size_t kHeaderChecksumOffset = 8;
constexpr size_t kBodyChecksumOffset = 12;
// The first nine 32-bit words are integers and get converted; the bytes after them, such as the
// password, keep their order.
constexpr size_t kStatusEnd = 36;

// The body checksum, then the header checksum over the header with its own
// field zero.
void SetChecksums(WCPMessageHeader *header, uint32_t bodyChecksum) {
  auto *bytes = reinterpret_cast<uint8_t *>(header);
  // Written first because the header checksum covers this field too.
  WCP_WriteBig32(bodyChecksum, bytes + kBodyChecksumOffset);
  WCP_WriteBig32(0, bytes + kHeaderChecksumOffset);
  WCP_WriteBig32(WCP_Adler32(1, 5000, bytes, kWCPHeaderSize), bytes + kHeaderChecksumOffset);
}

// Adds the bytes of one block to the two sums, unreduced: a block of at most
// kAdlerLargestBlock bytes cannot overflow them.
void AddToSums(uint32_t *a, uint32_t *b, const uint8_t *p, size_t length) {
  uint32_t sumA = *a, sumB = *b;
#if defined(__SSE2__)
  // 16 bytes at a time: b grows by 16 times a, plus the bytes weighted 16
  // down to 1; a by their sum.
  const size_t chunks = length / 16;
  if (chunks > 0) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i lastWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    __m128i earlier = zero, sums = zero, weighted = zero;
    for (size_t i = 0; i < chunks; ++i, p += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      // Must come before sums takes in the current chunk: each byte counts 16 more times in b for
      // every chunk that follows it.
      earlier = _mm_add_epi32(earlier, sums);
      sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), firstWeights));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), lastWeights));
    }
    // Needs sumA from before the update below. Two chunks of bytes 1 with a = 1 and b = 0 give 32
    // + 16 * 16 + 272 = 560, as the byte loop would.
    sumB += 16 * static_cast<uint32_t>(chunks) * sumA + 16 * Lanes(earlier) + Lanes(weighted);
    sumA += Lanes(sums);
    length -= chunks * 16;
  }
#endif
  while (length-- > 0) {
    sumA += *p++;
    sumB += sumA;
  }
  *a = sumA;
  *b = sumB;
}

}  // namespace

uint32_t WCP_Adler32(uint32_t start, size_t blockSize, const void *bytes, size_t length) {
  // The block size decides only how often the sums are reduced, not the result, so an unusable one
  // is simply replaced.
  if (blockSize == 0 || blockSize > kAdlerLargestBlock) blockSize = kAdlerLargestBlock;
  uint32_t a = start & 0xFFFF;
  uint32_t b = start >> 16;
  const auto *p = static_cast<const uint8_t *>(bytes);
  while (length > 0) {
    size_t block = length < blockSize ? length : blockSize;
    AddToSums(&a, &b, p, block);
    p += block;
    length -= block;
    a %= kAdlerModulus;
    b %= kAdlerModulus;
  }
  // The single byte 0x61 with start 1 makes both sums 98 and the result 0x00620062. Without bytes,
  // start 1 comes back as 1.
  return (b << 16) | a;
}

uint32_t WCP_BodyChecksum(int32_t bodySize, const void *body) {
  // A streamed body has a negative size and counts as empty, so its checksum is 1.
  size_t length = bodySize > 0 && body != nullptr ? static_cast<size_t>(bodySize) : 0;
  return WCP_Adler32(1, 5000, body, length);
}

void WCP_Scramble(const void *in, size_t length, void *out) {
  const StationConstants *constants = StationConstants_Get();
  const auto *source = static_cast<const uint8_t *>(in);
  auto *destination = static_cast<uint8_t *>(out);
  for (size_t j = 0; j < length; ++j) {
    // XOR with a mask that depends only on the position: applying it twice restores the bytes, and
    // input and output may be the same buffer.
    destination[j] = static_cast<uint8_t>(source[j] ^ constants->scrambleTable[j % 16] ^
                                          ((j + constants->scrambleAddend) & 0xFF));
  }
}

void WCP_Descramble(void *bytes, size_t length) { WCP_Scramble(bytes, length, bytes); }

int32_t WCP_BuildHeader(uint32_t flags, uint32_t reserved, uint32_t command, int32_t bodySize, const void *body,
                        const char *password, WCPMessageHeader *header) {
  if (header == nullptr) return kParamErr;
  if (bodySize < kWCPStreamedBody || (bodySize > 0 && body == nullptr)) return kSizeErr;
  return WCP_BuildHeaderWithChecksum(flags, reserved, command, bodySize, WCP_BodyChecksum(bodySize, body),
                                     password, header);
}

int32_t WCP_BuildHeaderWithChecksum(uint32_t flags, uint32_t reserved, uint32_t command, int32_t bodySize,
                                    uint32_t bodyChecksum, const char *password, WCPMessageHeader *header) {
  if (header == nullptr) return kParamErr;
  if (bodySize < kWCPStreamedBody) return kSizeErr;
  // Clears the fields not set below and pads a short password with zeros.
  memset(header, 0, sizeof(*header));
  auto *bytes = reinterpret_cast<uint8_t *>(header);
  WCP_WriteBig32(kWCPMagic, bytes + 0);
  WCP_WriteBig32(kWCPVersion, bytes + 4);
  WCP_WriteBig32(static_cast<uint32_t>(bodySize), bytes + 16);
  WCP_WriteBig32(flags, bytes + 20);
  WCP_WriteBig32(reserved, bytes + 24);
  WCP_WriteBig32(command, bytes + 28);
  if (password == nullptr) password = StationConstants_Get()->factoryPassword;
  memcpy(header->password, password, strnlen(password, kWCPPasswordSize));
  // The whole field is scrambled, padding included. This has to precede the checksums, which cover
  // the scrambled bytes.
  WCP_Scramble(header->password, kWCPPasswordSize, header->password);
  SetChecksums(header, bodyChecksum);
  return 0;
}

void WCP_SetHeaderChecksums(WCPMessageHeader *header, int32_t bodySize, const void *body) {
  SetChecksums(header, WCP_BodyChecksum(bodySize, body));
}

// Expects the header still in wire order, and works on a copy because the checksum field must be
// zero while summing.
bool WCP_VerifyHeaderChecksum(const WCPMessageHeader *header) {
  uint8_t copy[kWCPHeaderSize];
  memcpy(copy, header, kWCPHeaderSize);
  uint32_t stored = WCP_ReadBig32(copy + kHeaderChecksumOffset);
  WCP_WriteBig32(0, copy + kHeaderChecksumOffset);
  return WCP_Adler32(1, 5000, copy, kWCPHeaderSize) == stored;
}

int32_t WCP_ParseHeader(const uint8_t bytes[kWCPHeaderSize], WCPMessageHeader *header) {
  if (bytes == nullptr || header == nullptr) return kParamErr;
  WCPMessageHeader parsed;
  memcpy(&parsed, bytes, kWCPHeaderSize);
  if (!WCP_VerifyHeaderChecksum(&parsed)) return kChecksumErr;
  auto *words = reinterpret_cast<uint32_t *>(&parsed);
  for (size_t i = 0; i < kStatusEnd / 4; ++i) words[i] = WCP_ReadBig32(bytes + 4 * i);
  // Possible only now that the words are in host order; the caller's header is still untouched if
  // this fails.
  if (parsed.bodySize < kWCPStreamedBody || parsed.bodySize > kWCPMaxBodySize) return kSizeErr;
  *header = parsed;
  return 0;
}

int32_t WCP_ParseElementHeader(const uint8_t bytes[kWCPElementHeaderSize], WCPPropertyElement *element) {
  if (bytes == nullptr || element == nullptr) return kParamErr;
  uint32_t size = WCP_ReadBig32(bytes + 8);
  if (size > kWCPMaxBodySize) return kSizeErr;
  element->code = WCP_ReadBig32(bytes);
  element->flags = WCP_ReadBig32(bytes + 4);
  element->size = size;
  return 0;
}

void WCP_BuildElementHeader(const WCPPropertyElement *element, uint8_t bytes[kWCPElementHeaderSize]) {
  WCP_WriteBig32(element->code, bytes);
  // The scrambled flag is dropped from the wire form, whatever the element holds.
  WCP_WriteBig32(element->flags & ~kWCPElementScrambled, bytes + 4);
  WCP_WriteBig32(element->size, bytes + 8);
}
