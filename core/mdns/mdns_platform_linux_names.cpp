/*
 * Works out the nice name and the host label that the computer uses on the network. MDNSNames_Read
 * gets the pretty name and the kernel's host name from their files, and MDNSNames_Compute tries
 * them in turn before using a name built from the link-layer address. Labels hold their length in
 * the first byte and the text after it, and a length of 0 is treated as no label.
 */
#include "core/mdns/mdns_platform_linux_names.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/mdns/mdns_host_labels.h"
#include "core/mdns/mdns_platform_linux_adapters.h"

namespace {

constexpr char kPrettyHostNameKey[] = "PRETTY_HOSTNAME=";
constexpr char kFallbackPrefix[] = "Linux-";
// Files larger than this are not read.
constexpr size_t kMaxNameFileSize = 64 * 1024;

const char *SkipBlanks(const char *p) {
  while (*p == ' ' || *p == '\t') p++;
  return p;
}

// The value up to the end of its line, quotes and escapes removed.
std::string ParseValue(const char *p) {
  // The value "Lab \"A\"" in double quotes gives Lab "A": the first quote opens, each backslash
  // passes the next character through, and the last quote closes. A line break inside quotes
  // belongs to the value, so an unclosed quote takes in the rest of the text.
  std::string value;
  char quote = 0;
  for (; *p != '\0' && (*p != '\n' || quote != 0); p++) {
    if (quote == 0 && (*p == '"' || *p == '\'')) {
      quote = *p;
    } else if (*p == quote) {
      // quote is 0 outside quotes and the loop ends at the terminator, so only a real closing
      // quote gets here.
      quote = 0;
    } else if (*p == '\\' && quote != '\'' && p[1] != '\0') {
      value += *++p;
    } else {
      value += *p;
    }
  }
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
    value.pop_back();
  return value;
}

// The label of text cut to kMaxLabelLength bytes at a character boundary;
// false when nothing is left.
bool LabelFromText(const char *text, MDNSLabel *label) {
  if (text == nullptr) return false;
  const auto *bytes = reinterpret_cast<const uint8_t *>(text);
  size_t length = MDNSCutUTF8(bytes, strlen(text), kMaxLabelLength);
  // The label is untouched on failure, which lets MDNSNames_Compute chain several sources into the
  // same label.
  if (length == 0) return false;
  label->bytes[0] = static_cast<uint8_t>(length);
  memcpy(label->bytes + 1, bytes, length);
  return true;
}

bool ReadFile(const std::string &path, std::string *content) {
  // The "e" opens the file close-on-exec, so that a child program does not inherit it.
  FILE *file = fopen(path.c_str(), "re");
  if (file == nullptr) return false;
  char buffer[4096];
  size_t n;
  content->clear();
  // The size is tested between chunks of 4096 bytes, so the content stops growing at 65536 bytes
  // and what was read so far is still returned.
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0 && content->size() < kMaxNameFileSize)
    content->append(buffer, n);
  fclose(file);
  return true;
}

}  // namespace

bool MDNSPrettyHostName(const char *machineInfo, char *name, size_t size) {
  for (const char *line = machineInfo; line != nullptr && *line != '\0';) {
    const char *p = SkipBlanks(line);
    if (strncmp(p, kPrettyHostNameKey, sizeof kPrettyHostNameKey - 1) == 0) {
      std::string value = ParseValue(p + sizeof kPrettyHostNameKey - 1);
      // The first line with the key decides: an empty value there ends the search, even if a later
      // line has one.
      if (value.empty() || size == 0) return false;
      snprintf(name, size, "%s", value.c_str());
      return true;
    }
    line = strchr(line, '\n');
    if (line != nullptr) line++;
  }
  return false;
}

void MDNSNames_Compute(const char *prettyName, const char *hostName, const uint8_t *linkLayer,
                       MDNSLabel *niceName, MDNSLabel *hostLabel) {
  static const uint8_t kNoAddress[kLinkLayerAddressSize] = {};
  const uint8_t *a = linkLayer != nullptr ? linkLayer : kNoAddress;
  // Six characters of prefix, six pairs of digits and five colons make 23, plus the terminator;
  // the array has 7 + 18 = 25 bytes.
  char fallbackText[sizeof kFallbackPrefix + 3 * kLinkLayerAddressSize];
  snprintf(fallbackText, sizeof fallbackText, "%s%02X:%02X:%02X:%02X:%02X:%02X", kFallbackPrefix, a[0], a[1],
           a[2], a[3], a[4], a[5]);
  MDNSLabel fallback;
  LabelFromText(fallbackText, &fallback);
  // The second source is tried only when the first gives nothing, and the fallback only when both
  // do.
  if (!LabelFromText(prettyName, niceName) && !LabelFromText(hostName, niceName)) *niceName = fallback;
  MDNSHostLabelFromUTF8(niceName, hostLabel);
  // A nice name may leave nothing usable for a host label. The kernel's host name is then tried on
  // its own, and the fallback comes last, so the host label does not end up empty.
  if (hostLabel->bytes[0] != 0) return;
  MDNSLabel host;
  if (LabelFromText(hostName, &host)) MDNSHostLabelFromUTF8(&host, hostLabel);
  if (hostLabel->bytes[0] == 0) *hostLabel = fallback;
}

void MDNSNames_Read(const char *configDirectory, const char *kernelHostNameFile, const uint8_t *linkLayer,
                    MDNSLabel *niceName, MDNSLabel *hostLabel) {
  std::string machineInfo;
  // Starts empty, so a missing file or key makes MDNSNames_Compute go on to the host name.
  char pretty[256] = "";
  if (ReadFile(std::string(configDirectory) + "/" + kMachineInfoFile, &machineInfo)) {
    MDNSPrettyHostName(machineInfo.c_str(), pretty, sizeof pretty);
  }
  std::string hostName;
  // The result can be ignored: when the file cannot be opened, hostName stays empty, which counts
  // as no name.
  ReadFile(kernelHostNameFile, &hostName);
  while (!hostName.empty() && (hostName.back() == '\n' || hostName.back() == ' ')) hostName.pop_back();
  MDNSNames_Compute(pretty, hostName.c_str(), linkLayer, niceName, hostLabel);
}
