// Names from text and back, for the stack's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/mdns/mdns_names.h"

// A text that can't be converted fails the running test without stopping it, and a name is still
// returned.
inline MDNSName NameFromText(const char *text) {
  MDNSName name;
  EXPECT_NE(MDNSNameFromText(&name, text), nullptr) << text;
  return name;
}

inline std::string NameToText(const MDNSName &name) {
  char text[kMaxNameText];
  if (MDNSNameToText(&name, text, kNameEscape) == nullptr) return "<invalid>";
  return text;
}

// Bytes are taken as they are, without escapes. The caller must keep the text within 63 bytes, as
// no check is made here.
inline MDNSLabel LabelFromText(const std::string &text) {
  MDNSLabel label;
  label.bytes[0] = static_cast<uint8_t>(text.size());
  memcpy(label.bytes + 1, text.data(), text.size());
  return label;
}

inline std::string LabelToString(const MDNSLabel &label) {
  return std::string(reinterpret_cast<const char *>(label.bytes + 1), label.bytes[0]);
}

// Wire form from length-prefixed bytes given as a string.
inline MDNSName NameFromWire(const std::string &wire) {
  // Short input is padded with zeros and long input is clipped to the array, so malformed names
  // can be built too.
  MDNSName name;
  memset(name.bytes, 0, sizeof name.bytes);
  memcpy(name.bytes, wire.data(), wire.size() < sizeof name.bytes ? wire.size() : sizeof name.bytes);
  return name;
}
