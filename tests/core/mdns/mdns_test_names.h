// Names from text and back, for the stack's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/mdns/mdns_names.h"

inline domainname NameFromText(const char *text) {
  domainname name;
  EXPECT_NE(MakeDomainNameFromDNSNameString(&name, text), nullptr) << text;
  return name;
}

inline std::string NameToText(const domainname &name) {
  char text[kMaxEscapedDomainName];
  if (ConvertDomainNameToCString_withescape(&name, text, kDNSNameEscape) == nullptr) return "<invalid>";
  return text;
}

inline domainlabel LabelFromText(const std::string &text) {
  domainlabel label;
  label.c[0] = static_cast<uint8_t>(text.size());
  memcpy(label.c + 1, text.data(), text.size());
  return label;
}

inline std::string LabelToString(const domainlabel &label) {
  return std::string(reinterpret_cast<const char *>(label.c + 1), label.c[0]);
}

// Wire form from length-prefixed bytes given as a string.
inline domainname NameFromWire(const std::string &wire) {
  domainname name;
  memset(name.c, 0, sizeof name.c);
  memcpy(name.c, wire.data(), wire.size() < sizeof name.c ? wire.size() : sizeof name.c);
  return name;
}
