// Dotted IPv4 texts as the layout's address controls read and write them.
#pragma once

#include <cstdint>
#include <string>

// The whole text one address (no port, prefix or anything after it); the
// address in host byte order.
bool ParseIPv4Text(const std::string &text, uint32_t *address);
std::string IPv4Text(uint32_t address);
// The octet of an address in host byte order, 0 the first.
constexpr uint32_t Octet(uint32_t address, int index) {
  return (address >> (24 - 8 * index)) & 0xFF;
}
