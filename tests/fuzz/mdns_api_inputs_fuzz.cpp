// Inputs of the multicast DNS stack's Linux layer and browsing interface that
// come from other hosts or from files: TXT data turned into text, and the
// machine-info file. The first byte selects the parser; the rest is its input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/mdns/mdns_api_txt.h"
#include "core/mdns/mdns_platform_linux_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint8_t *input = data + 1;
  size_t length = size - 1;
  if (data[0] % 2 == 0) {
    std::vector<char> text(length + 1);
    MDNSTXTToText(input, length, text.data());
  } else {
    std::string machineInfo(reinterpret_cast<const char *>(input), length);
    char pretty[256];
    if (MDNSPrettyHostName(machineInfo.c_str(), pretty, sizeof pretty)) {
      MDNSLabel nice;
      MDNSLabel host;
      MDNSNames_Compute(pretty, machineInfo.c_str(), length >= 6 ? input : nullptr, &nice, &host);
    }
  }
  return 0;
}
