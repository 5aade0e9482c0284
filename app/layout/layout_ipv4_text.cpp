/*
 * Turns dotted text into an address and back through the shared IP text routines; text with
 * anything left over is refused, and the caller's address then stays unchanged.
 */
#include "app/layout/layout_ipv4_text.h"

#include "core/format/format.h"
#include "core/text/ip_text.h"

bool ParseIPv4Text(const std::string &text, uint32_t *address) {
  const char *end = nullptr;
  uint32_t parsed = 0;
  if (TextToIPv4Address(text.c_str(), kIPTextNoPort | kIPTextNoPrefix, &parsed, nullptr, nullptr, nullptr,
                        &end) != 0 ||
      end == nullptr || *end != '\0') {
    return false;
  }
  *address = parsed;
  return true;
}

std::string IPv4Text(uint32_t address) {
  char text[24];
  return IPv4AddressToText(address, 0, text);
}
