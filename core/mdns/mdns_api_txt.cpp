/*
 * Splits length-prefixed items into separated text, then starts over with a plain copy when the
 * walk stops short of length.
 */
#include "core/mdns/mdns_api_txt.h"

#include <cstring>

void MDNSTXTToText(const uint8_t *txt, size_t length, char *text) {
  size_t out = 0;
  size_t i = 0;
  while (i < length && i + 1 + txt[i] <= length) {
    memcpy(text + out, txt + i + 1, txt[i]);
    out += txt[i];
    i += 1 + txt[i];
    if (i < length) text[out++] = kMDNSAPITXTSeparator;
  }
  if (i != length) {
    memcpy(text, txt, length);
    out = length;
  }
  text[out] = '\0';
}
