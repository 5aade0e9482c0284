// The known answers of tests/station/fixtures/srp_vectors.txt, made by
// srp_vectors.py beside it (hashlib and pow only).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SRPVector {
  std::string name;
  std::map<std::string, std::vector<uint8_t>> values;  // "N", "A", "M1", ...
  const std::vector<uint8_t> &operator[](const std::string &key) const { return values.at(key); }
};

struct SRPVectors {
  std::vector<uint8_t> sendSalt, receiveSalt;
  std::vector<SRPVector> cases;
};

// Reads the file from the source tree ($WD_SOURCE_DIR, else the current
// folder). False when it cannot be read or parsed.
bool LoadSRPVectors(SRPVectors *vectors);
