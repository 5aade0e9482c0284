// Firmware: command 3 carries an image; stations with afup take it as the
// property fuup instead, install it on fust and report the progress in fugp.
// Images are checked by their magic, their product (the store's syWD, when
// it has one) and their trailing checksum.
#include <cstdio>
#include <cstring>

#include "core/base/four_char_code.h"
#include "tests/sim/station/sim_command_handlers.h"

using four_char_codes::C;

namespace {

constexpr char kImageMagic[15] = "CORVA-FIRMWARE";  // with its NUL
constexpr size_t kImageSmallest = 36;
constexpr uint32_t kCodeProgress = C("fugp");
// Reads of fugp from "0/size" to "size/size".
constexpr uint32_t kInstallSteps = 4;

}  // namespace

int32_t SimSession::CheckImage(const std::vector<uint8_t> &image, uint32_t imageSum,
                               SimFirmwareUpload *upload) const {
  upload->size = static_cast<uint32_t>(image.size());
  if (image.size() < kImageSmallest || memcmp(image.data(), kImageMagic, sizeof(kImageMagic)) != 0) {
    return kSimStatusMalformed;
  }
  upload->productId = SimWire_GetUInt32(image.data() + 16);
  upload->version = SimWire_GetUInt32(image.data() + 20);
  size_t end = image.size() - 4;
  if (SimWire_Adler32Trim(imageSum, image.data() + end, 4) != SimWire_GetUInt32(image.data() + end)) {
    return kSimStatusChecksum;
  }
  uint32_t product = 0;
  if (ProductId(&product) && product != upload->productId) return kSimStatusImageProduct;
  return 0;
}

int32_t SimSession::StageFirmware(const std::vector<uint8_t> &image) {
  SimFirmwareUpload upload;
  upload.status = CheckImage(image, SimWire_Adler32(image.data(), image.size()), &upload);
  script().LogUpload(upload);
  std::lock_guard<std::mutex> lock(station->mutex_);
  station->install_ = SimStation::Install();
  if (upload.status == 0) {
    station->install_.staged = true;
    station->install_.size = upload.size;
  }
  return upload.status;
}

int32_t SimSession::StartInstall() {
  std::lock_guard<std::mutex> lock(station->mutex_);
  if (!station->install_.staged) return 0;
  station->install_.running = true;
  station->install_.step = 0;
  return 0;
}

bool SimSession::InstallProgress(uint32_t code, std::vector<uint8_t> *text) {
  uint32_t done = 0;
  uint32_t total = 0;
  {
    std::lock_guard<std::mutex> lock(station->mutex_);
    SimStation::Install &install = station->install_;
    if (code != kCodeProgress || !install.running) return false;
    total = install.size;
    done = static_cast<uint32_t>(uint64_t{total} * install.step / kInstallSteps);
    if (install.step < kInstallSteps) ++install.step;
  }
  char buffer[32];
  int length = snprintf(buffer, sizeof(buffer), "%u/%u", done, total);
  text->assign(buffer, buffer + length);
  return true;
}

int32_t SimFirmware_Parse(const SimHeader &header, const std::vector<uint8_t> &, SimRequest *) {
  return header.bodySize == kSimUncounted || header.bodySize == 0 ? kSimStatusMalformed : 0;
}

int32_t SimFirmware_Serve(SimSession *session, const SimHeader &header, const SimRequest &,
                          std::vector<uint8_t> *reply) {
  SimFirmwareUpload upload;
  // The body checksum was checked against the bytes as they came.
  upload.status = session->CheckImage(*session->body, header.bodyChecksum, &upload);
  session->script().LogUpload(upload);
  reply->resize(kSimHeaderSize);
  SimWire_BuildHeader(session->constants(), header.command, header.flags & kSimFlagKeepOpen, upload.status, 0,
                      nullptr, reply->data());
  return upload.status;
}
