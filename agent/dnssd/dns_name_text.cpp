/*
 * Walks a wire-form name label by label, checking its end and length limits before the copy, so
 * that only a complete name reaches the text conversion.
 */
#include "agent/dnssd/dns_name_text.h"

#include <cstring>

#include "core/mdns/mdns_names.h"

char *DNSNameToText(const uint8_t *name, const uint8_t *end, char *text) {
  *text = 0;
  size_t at = 0;
  for (;;) {
    if (name + at >= end) return nullptr;
    uint8_t length = name[at];
    if (length == 0) break;
    if (length > kMaxLabelLength) return nullptr;
    at += 1 + length;
    if (at >= static_cast<size_t>(kMaxNameLength)) return nullptr;
  }
  MDNSName wire;
  memcpy(wire.bytes, name, at + 1);
  return MDNSNameToText(&wire, text, kNameEscape);
}
