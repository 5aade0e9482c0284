/*
 * Removes each suffix from a name, searching again from the start after every removal.
 */
#include "manual/advanced/member_names.h"

#include "station/common/station_constants.h"

std::string MemberNameWithoutSuffixes(std::string name) {
  for (const char *suffix : StationConstants_Get()->memberNameSuffixes) {
    const std::string text = suffix;
    // An empty text is found at 0 and erases nothing, so the loop would never end.
    if (text.empty()) continue;
    for (size_t at = name.find(text); at != std::string::npos; at = name.find(text))
      name.erase(at, text.size());
  }
  return name;
}
