// The text form of a registry hive: whatever parses must format back to the
// same text, and formatting is the parser's only accepted form.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/registry/registry_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  RegistryNode root;
  if (!RegistryParse(text, &root)) return 0;
  const std::string formatted = RegistryFormat(root);
  RegistryNode again;
  if (!RegistryParse(formatted, &again) || RegistryFormat(again) != formatted) abort();
  return 0;
}
