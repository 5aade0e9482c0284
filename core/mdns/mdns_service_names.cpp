#include "core/mdns/mdns_service_names.h"

#include <cstring>

#include "core/mdns/mdns_names.h"

namespace {

constexpr uint8_t kMinApplicationLabel = 2;   // '_' and one character
constexpr uint8_t kMaxApplicationLabel = 15;  // '_' and 14 characters
constexpr int kTypeLabels = 2;
constexpr int kSubtypeLabels = 3;

const uint8_t kSubLabel[] = "\x04_sub";
const uint8_t kLocalDomain[] = "\x05local";
const uint8_t kLocalArpaDomain[] = "\x05local\x04" "arpa";
const uint8_t kMetaTypeDNSSD[] = "\x09_services\x07_dns-sd\x04_udp";
const uint8_t kMetaTypeMDNS[] = "\x09_services\x05_mdns\x04_udp";

const domainname *AsName(const uint8_t *bytes) {
  return reinterpret_cast<const domainname *>(bytes);
}

bool IsApplicationCharacter(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool ValidApplicationLabel(const uint8_t *label, bool localDomain) {
  uint8_t length = label[0];
  uint8_t maximum = localDomain ? kMaxDomainLabel : kMaxApplicationLabel;
  if (length < kMinApplicationLabel || length > maximum || label[1] != '_') return false;
  for (uint8_t i = 1; i <= length; ++i) {
    if (!IsApplicationCharacter(label[i])) return false;
  }
  return true;
}

bool ValidTransportLabel(const uint8_t *label) {
  return SameDomainLabel(label, reinterpret_cast<const uint8_t *>("\x04_udp")) ||
         SameDomainLabel(label, reinterpret_cast<const uint8_t *>("\x04_tcp"));
}

bool ValidDomain(const domainname *domain) {
  return domain->c[0] != 0 && !SameDomainName(domain, AsName(kLocalArpaDomain));
}

// Appends the labels of the type after the instance or subtype prefix;
// gives the two labels still to validate (application, transport).
const uint8_t *AppendTypePrefix(domainname *fqdn, const domainlabel *instance, const domainname *type) {
  int labels = CountLabels(type);
  bool hasInstance = instance != nullptr && instance->c[0] != 0;
  if (hasInstance) {
    if (labels != kTypeLabels || AppendDomainLabel(fqdn, instance) == nullptr) return nullptr;
    return type->c;
  }
  if (labels == kTypeLabels) return type->c;
  if (labels != kSubtypeLabels) return nullptr;
  const uint8_t *rest = SkipLeadingLabels(type, 1)->c;
  domainlabel first;
  memcpy(first.c, type->c, 1u + type->c[0]);
  if (AppendDomainLabel(fqdn, &first) == nullptr) return nullptr;
  bool meta = SameDomainName(type, AsName(kMetaTypeDNSSD)) || SameDomainName(type, AsName(kMetaTypeMDNS));
  if (!meta && AppendDomainName(fqdn, AsName(kSubLabel)) == nullptr) return nullptr;
  return rest;
}

}  // namespace

uint8_t *ConstructServiceName(domainname *fqdn, const domainlabel *instance, const domainname *type,
                              const domainname *domain) {
  fqdn->c[0] = 0;
  if (DomainNameLength(type) == kInvalidDomainNameLength || DomainNameLength(domain) == kInvalidDomainNameLength ||
      !ValidDomain(domain)) {
    return nullptr;
  }
  const uint8_t *application = AppendTypePrefix(fqdn, instance, type);
  uint8_t *end = nullptr;
  if (application != nullptr) {
    const uint8_t *transport = application + 1 + application[0];
    bool local = SameDomainName(domain, AsName(kLocalDomain));
    if (ValidApplicationLabel(application, local) && ValidTransportLabel(transport)) {
      end = AppendDomainName(fqdn, AsName(application));
      if (end != nullptr) end = AppendDomainName(fqdn, domain);
    }
  }
  if (end == nullptr) fqdn->c[0] = 0;
  return end;
}

bool SplitServiceName(const domainname *fqdn, domainlabel *instance, domainname *type, domainname *domain) {
  if (DomainNameLength(fqdn) == kInvalidDomainNameLength || CountLabels(fqdn) < 1 + kTypeLabels) return false;
  memcpy(instance->c, fqdn->c, 1u + fqdn->c[0]);
  const domainname *typeStart = SkipLeadingLabels(fqdn, 1);
  const domainname *domainStart = SkipLeadingLabels(typeStart, kTypeLabels);
  size_t typeLength = static_cast<size_t>(domainStart->c - typeStart->c);
  memcpy(type->c, typeStart->c, typeLength);
  type->c[typeLength] = 0;
  memcpy(domain->c, domainStart->c, DomainNameLength(domainStart));
  return true;
}
