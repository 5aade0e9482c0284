// Forwarders of the handle to its model and to the property catalogue.
#include "core/kv_errors.h"
#include "station/base_station_handle.h"
#include "station/catalog_lookup.h"
#include "station/choice_lists.h"
#include "station/code_classes.h"
#include "station/station_errors.h"

namespace {

// The order matters: null is ruled out before the magic number is read, and the model is checked
// last. The forwarders below rely on this before they dereference the model.
bool Valid(const BaseStationHandle *handle) {
  return handle != nullptr && handle->magic == kBaseStationHandleMagic && handle->model != nullptr;
}

bool IsRadioListCode(uint32_t code) {
  for (uint32_t each : kRadioListCodes) {
    if (each == code) return true;
  }
  return false;
}

bool InList(uint32_t code, std::initializer_list<const char *> texts) {
  for (const char *text : texts) {
    // Packs four characters with the first in the highest byte, so "wiPL" becomes 0x7769504C.
    // Going through uint8_t keeps a character above 0x7F from being sign-extended over the other
    // bytes. Each text must have at least four characters.
    uint32_t listed = static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
                      static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
                      static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 | static_cast<uint8_t>(text[3]);
    if (listed == code) return true;
  }
  return false;
}

}  // namespace

bool BaseStationHandle_HasCapability(BaseStationHandle *handle, uint32_t code) {
  return Valid(handle) && handle->model->HasCapability(code);
}

void BaseStationHandle_AddCapability(BaseStationHandle *handle, uint32_t code) {
  if (Valid(handle)) handle->model->AddCapability(code);
}

bool BaseStationHandle_HasPropertyCapability(BaseStationHandle *handle, uint32_t code) {
  if (!Valid(handle)) return false;
  uint32_t capability = Catalog_GetRequiredCapability(code);
  // A property that requires no capability gives false here, not true;
  // BaseStationHandle_IsPropertySupported can still accept it through the model's own list of
  // codes.
  return capability != 0 && handle->model->HasCapability(capability);
}

bool BaseStationHandle_IsPropertySupported(BaseStationHandle *handle, uint32_t code) {
  if (!Valid(handle)) return false;
  return handle->model->IsSupportedCode(code) || BaseStationHandle_HasPropertyCapability(handle, code);
}

bool BaseStationHandle_ShouldWriteCode(BaseStationHandle *handle, uint32_t code) {
  if (!Valid(handle)) return false;
  // For these codes the test is reversed: they are written only when the station lacks wiPL, and
  // whether the property is supported is not asked.
  if (IsRadioListCode(code)) return !handle->model->HasCapability(FourCharCode("wiPL"));
  return BaseStationHandle_IsPropertySupported(handle, code);
}

int32_t BaseStationHandle_GetChoiceList(BaseStationHandle *handle, const char *keyPath, KVTypeRef *outList) {
  if (!Valid(handle) || keyPath == nullptr || outList == nullptr) return kBadArgumentErr;
  // The false leaves out values that are normally hidden.
  return Catalog_GetChoiceList(*handle->model, keyPath, outList, false);
}

// Every code listed here is also in Catalog_IsKnownProblem, so a new one belongs in both lists.
bool Catalog_HasProblemRemedy(uint32_t code) {
  return InList(code, {"waRj", "waSN", "wbAu", "wdsP", "rdNS", "upAv", "waCF", "waRg", "waNI", "raNN",
                       "opNW", "ppBP", "ppNS", "pubP", "6gdn", "6rdn", "DubN", "bsWD", "nDNS", "dDCR"});
}

bool Catalog_IsSecurityWarning(uint32_t code) { return InList(code, {"opNW", "pubP", "waCF", "waSN"}); }

bool Catalog_IsKnownProblem(uint32_t code) {
  return InList(code, {"waNL", "waRg", "waRj", "waSN", "wbAu", "wdsP", "wscJ", "soft", "timz", "unkn", "unsD",
                       "upAv", "usbp", "waNI", "waCF", "rdNS", "fslo", "nDNS", "opNW", "ppBP", "ppNS", "pubP",
                       "raNN", "fsck", "bsWD", "ctim", "dDCR", "6gdn", "6rdn", "DubN", "Ifsl", "Ifsc"});
}

// Gives back the code itself, or 0 when it is not listed. The list is the four security warnings
// and nDNS.
uint32_t Catalog_GetDescribedProblemCode(uint32_t code) {
  return InList(code, {"nDNS", "opNW", "pubP", "waCF", "waSN"}) ? code : 0;
}

bool RadioModeHas5GHz(uint32_t mode) { return mode >= 0x10000 || mode == 4 || mode == 5 || mode == 8; }

// A dual-band value carries its 2.4 GHz mode in the low half: 0x50002 leaves 2 after the mask and
// counts for both bands, while 0x50000 leaves 0 and counts for 5 GHz alone. Mode 0 belongs to
// neither band.
bool RadioModeHas2GHz(uint32_t mode) {
  if (mode >= 0x10000) return (mode & 0xFFFF) != 0;
  return mode == 1 || mode == 2 || mode == 3 || mode == 6 || mode == 7;
}
