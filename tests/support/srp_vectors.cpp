/*
 * Parses a text file of "key value" lines into salts and named cases. A "case" line opens a new
 * case, and the values after it belong to that one until the next.
 */
#include "tests/support/srp_vectors.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Two digits make a byte: "0a1F" gives 10 and 31. An odd length fails before out is cleared; a bad
// digit leaves out partly filled.
bool FromHex(const std::string &hex, std::vector<uint8_t> *out) {
  if (hex.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    char *end = nullptr;
    std::string pair = hex.substr(i, 2);
    unsigned long value = strtoul(pair.c_str(), &end, 16);
    if (*end != '\0') return false;
    out->push_back(static_cast<uint8_t>(value));
  }
  return true;
}

}  // namespace

bool LoadSRPVectors(SRPVectors *vectors) {
  const char *root = getenv("WD_SOURCE_DIR");
  std::ifstream file(std::string(root ? root : ".") + "/tests/station/fixtures/srp_vectors.txt");
  if (!file) return false;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty()) continue;
    size_t space = line.find(' ');
    if (space == std::string::npos) return false;
    std::string key = line.substr(0, space), value = line.substr(space + 1);
    // Handled before the hex conversion, because a case's value is its name.
    if (key == "case") {
      vectors->cases.push_back({value, {}});
      continue;
    }
    std::vector<uint8_t> bytes;
    if (!FromHex(value, &bytes)) return false;
    if (key == "sendSalt") {
      vectors->sendSalt = bytes;
    } else if (key == "receiveSalt") {
      vectors->receiveSalt = bytes;
    } else if (!vectors->cases.empty()) {
      vectors->cases.back().values[key] = bytes;
    } else {
      // A value ahead of the first case has nowhere to go, so the file is refused.
      return false;
    }
  }
  return !vectors->cases.empty() && vectors->sendSalt.size() == 16 && vectors->receiveSalt.size() == 16;
}
