/*
 * Builds and splits DNS-SD service names in wire form. To build one, the prefix (an instance, or a
 * subtype with its _sub label) is appended to an empty name, then the application and transport
 * labels are validated in place inside the type, and these two and the domain follow. Splitting
 * goes purely by label position and does not repeat the validation of labels.
 */
#include "core/mdns/mdns_service_names.h"

#include <cstring>

#include "core/mdns/mdns_names.h"

namespace {

constexpr uint8_t kMinApplicationLabel = 2;   // '_' and one character
constexpr uint8_t kMaxApplicationLabel = 15;  // '_' and 14 characters
constexpr int kTypeLabels = 2;
constexpr int kSubtypeLabels = 3;

// The NUL that ends each of these literals doubles as the empty label that ends the name.
const uint8_t kSubLabel[] = "\x04_sub";
const uint8_t kLocalDomain[] = "\x05local";
// The literal is broken before "arpa" because 'a' is a hex digit and would be taken into the \x04
// escape.
const uint8_t kLocalArpaDomain[] = "\x05local\x04" "arpa";
const uint8_t kMetaTypeDNSSD[] = "\x09_services\x07_dns-sd\x04_udp";
const uint8_t kMetaTypeMDNS[] = "\x09_services\x05_mdns\x04_udp";

const MDNSName *AsName(const uint8_t *bytes) {
  return reinterpret_cast<const MDNSName *>(bytes);
}

bool IsApplicationCharacter(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool ValidApplicationLabel(const uint8_t *label, bool localDomain) {
  uint8_t length = label[0];
  uint8_t maximum = localDomain ? kMaxLabelLength : kMaxApplicationLabel;
  if (length < kMinApplicationLabel || length > maximum || label[1] != '_') return false;
  for (uint8_t i = 1; i <= length; ++i) {
    if (!IsApplicationCharacter(label[i])) return false;
  }
  return true;
}

bool ValidTransportLabel(const uint8_t *label) {
  return MDNSSameLabel(label, reinterpret_cast<const uint8_t *>("\x04_udp")) ||
         MDNSSameLabel(label, reinterpret_cast<const uint8_t *>("\x04_tcp"));
}

bool ValidDomain(const MDNSName *domain) {
  return domain->bytes[0] != 0 && !MDNSSameName(domain, AsName(kLocalArpaDomain));
}

// Appends the labels of the type after the instance or subtype prefix;
// gives the two labels still to validate (application, transport).
const uint8_t *AppendTypePrefix(MDNSName *fqdn, const MDNSLabel *instance, const MDNSName *type) {
  int labels = MDNSCountLabels(type);
  bool hasInstance = instance != nullptr && instance->bytes[0] != 0;
  if (hasInstance) {
    if (labels != kTypeLabels || MDNSAppendLabel(fqdn, instance) == nullptr) return nullptr;
    return type->bytes;
  }
  if (labels == kTypeLabels) return type->bytes;
  if (labels != kSubtypeLabels) return nullptr;
  // Points into type, past its first label. For _printer._http._tcp, fqdn receives _printer and
  // _sub, and _http._tcp is left for the caller to check and append.
  const uint8_t *rest = MDNSSkipLabels(type, 1)->bytes;
  MDNSLabel first;
  memcpy(first.bytes, type->bytes, 1u + type->bytes[0]);
  if (MDNSAppendLabel(fqdn, &first) == nullptr) return nullptr;
  bool meta = MDNSSameName(type, AsName(kMetaTypeDNSSD)) || MDNSSameName(type, AsName(kMetaTypeMDNS));
  if (!meta && MDNSAppendName(fqdn, AsName(kSubLabel)) == nullptr) return nullptr;
  return rest;
}

}  // namespace

uint8_t *ConstructServiceName(MDNSName *fqdn, const MDNSLabel *instance, const MDNSName *type,
                              const MDNSName *domain) {
  fqdn->bytes[0] = 0;
  if (MDNSNameLength(type) == kInvalidNameLength || MDNSNameLength(domain) == kInvalidNameLength ||
      !ValidDomain(domain)) {
    return nullptr;
  }
  const uint8_t *application = AppendTypePrefix(fqdn, instance, type);
  uint8_t *end = nullptr;
  if (application != nullptr) {
    // The length byte leads to the next label: _http has length 5, so the transport starts 6 bytes
    // on.
    const uint8_t *transport = application + 1 + application[0];
    bool local = MDNSSameName(domain, AsName(kLocalDomain));
    if (ValidApplicationLabel(application, local) && ValidTransportLabel(transport)) {
      // application points into type, so this appends everything from there to the type's final
      // zero: both checked labels at once.
      end = MDNSAppendName(fqdn, AsName(application));
      if (end != nullptr) end = MDNSAppendName(fqdn, domain);
    }
  }
  // A failure after the prefix was appended would otherwise leave a partial name in fqdn.
  if (end == nullptr) fqdn->bytes[0] = 0;
  return end;
}

bool SplitServiceName(const MDNSName *fqdn, MDNSLabel *instance, MDNSName *type, MDNSName *domain) {
  if (MDNSNameLength(fqdn) == kInvalidNameLength || MDNSCountLabels(fqdn) < 1 + kTypeLabels) return false;
  memcpy(instance->bytes, fqdn->bytes, 1u + fqdn->bytes[0]);
  const MDNSName *typeStart = MDNSSkipLabels(fqdn, 1);
  const MDNSName *domainStart = MDNSSkipLabels(typeStart, kTypeLabels);
  // Two whole labels with their length bytes but no final zero, which is added below: _ipp._tcp
  // gives 5 + 5 = 10, so the zero goes to byte 10.
  size_t typeLength = static_cast<size_t>(domainStart->bytes - typeStart->bytes);
  memcpy(type->bytes, typeStart->bytes, typeLength);
  type->bytes[typeLength] = 0;
  memcpy(domain->bytes, domainStart->bytes, MDNSNameLength(domainStart));
  return true;
}
