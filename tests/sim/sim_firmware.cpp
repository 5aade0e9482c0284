// Command 3: a firmware image, checked by its magic, its product (the
// store's syWD, when it has one) and its trailing checksum.
#include <cstring>

#include "tests/sim/sim_command_handlers.h"

namespace {

constexpr char kImageMagic[15] = "CORVA-FIRMWARE";  // with its NUL
constexpr size_t kImageSmallest = 36;

int32_t Check(SimSession *session, const std::vector<uint8_t> &image, SimFirmwareUpload *upload) {
  // The size test comes first: with at least 36 bytes, the reads at 16 and 20 and the subtraction
  // of 4 stay in bounds.
  if (image.size() < kImageSmallest || memcmp(image.data(), kImageMagic, sizeof(kImageMagic)) != 0) {
    return kSimStatusMalformed;
  }
  // Stored before the checksum test, so the log shows both numbers even for an image that fails
  // it.
  upload->productId = SimWire_GetUInt32(image.data() + 16);
  upload->version = SimWire_GetUInt32(image.data() + 20);
  size_t end = image.size() - 4;
  // For a 100-byte image the sum covers bytes 0 to 95 and is compared with the word at 96.
  if (SimWire_Adler32(image.data(), end) != SimWire_GetUInt32(image.data() + end)) return kSimStatusChecksum;
  uint32_t product = 0;
  // Without a product id from the session, an image for any product passes.
  if (session->ProductId(&product) && product != upload->productId) return kSimStatusImageProduct;
  return 0;
}

}  // namespace

int32_t SimFirmware_Parse(const SimHeader &header, const std::vector<uint8_t> &, SimRequest *) {
  return header.bodySize == kSimUncounted || header.bodySize == 0 ? kSimStatusMalformed : 0;
}

int32_t SimFirmware_Serve(SimSession *session, const SimHeader &header, const SimRequest &,
                          std::vector<uint8_t> *reply) {
  SimFirmwareUpload upload;
  upload.size = static_cast<uint32_t>(session->body->size());
  upload.status = Check(session, *session->body, &upload);
  // Refused uploads are logged too, with their status.
  session->script().LogUpload(upload);
  reply->resize(kSimHeaderSize);
  SimWire_BuildHeader(session->constants(), header.command, header.flags & kSimFlagKeepOpen, upload.status, 0,
                      nullptr, reply->data());
  return upload.status;
}
