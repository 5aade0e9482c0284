/*
 * Reads a whole property list file into memory, within a size limit, and parses it into an object
 * tree.
 */
#include "tests/sim/station/sim_file.h"

#include <vector>

#include "core/kv/kv_xml.h"
#include "platform/files/whole_file.h"

int32_t SimFile_ReadPropertyList(const std::string &path, KVTypeRef *object) {
  std::vector<uint8_t> bytes;
  if (int err = ReadWholeFile(path.c_str(), kSimMaxFileSize, &bytes)) return err;
  return KVLXMLReadBytes(nullptr, bytes.data(), bytes.size(), object);
}
