#include "tests/sim/station/sim_file.h"

#include <fstream>
#include <iterator>

#include "core/kv/kv_errors.h"
#include "core/kv/kv_xml.h"

int32_t SimFile_ReadPropertyList(const std::string &path, KVTypeRef *object) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return kOpenErr;
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return kOpenErr;
  return KVLXMLReadBytes(nullptr, bytes.data(), bytes.size(), object);
}
