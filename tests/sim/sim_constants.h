// The protocol constants the simulated station shares with the client: code
// defaults, optionally replaced by an XML property list (the same settings
// file the client reads, loaded here by a reader of our own).
#pragma once

#include <cstdint>
#include <string>

// Keys of the settings file used here; other keys are ignored.
inline constexpr char kSimKeyScrambleTable[] = "wcp-scramble-table";    // data, 16 bytes
inline constexpr char kSimKeyScrambleAddend[] = "wcp-scramble-addend";  // integer 0..255
inline constexpr char kSimKeyFactoryPassword[] = "factory-password";    // string

struct SimConstants {
  uint8_t scrambleTable[16];
  uint8_t scrambleAddend;
  std::string factoryPassword;
};

// The code defaults (placeholders for the scramble table and addend).
SimConstants SimConstants_Defaults();

// Starts from the defaults and replaces what the file at path holds. -6755
// when the file cannot be read, the reader's error for a bad document, -6756
// when the root is not a dictionary or a known key has a value of another
// class, -6710 for a scramble table that is not 16 bytes or an addend outside
// 0..255. On failure *constants is unchanged.
int32_t SimConstants_Load(const std::string &path, SimConstants *constants);
