// Custom resource types and the ids of the tables linked into the program
// (resources/strings/*.plist, resources/timezones.kvb0).
#pragma once

#include <cstdint>

inline constexpr char16_t kStringsPlistType[] = u"STRINGS_PLIST";   // XML property lists by integer id
inline constexpr char16_t kTimeZonePlistType[] = u"TIMEZONEPLIST";  // KVB0 time-zone table
inline constexpr char16_t kPngImageType[] = u"PNGImage";            // pictures by name

// Tables of type kStringsPlistType.
constexpr uint16_t kLabelsTable = 218;          // property labels, choice names, product names
constexpr uint16_t kProblemsTable = 242;        // problem and error texts
constexpr uint16_t kGeneralTextsTable = 494;    // windows, alerts and prompts
constexpr uint16_t kAssistantTextsTable = 496;  // assistants and table columns
constexpr uint16_t kTimeZoneNamesTable = 507;   // display names of time zones
constexpr uint16_t kPageTitlesTable = 537;      // assistant page and button titles
constexpr uint16_t kMoreInfoTable = 538;        // More Info explanations
constexpr uint16_t kGuestNetworkTable = 549;    // guest network and bandwidth

// Of type kTimeZonePlistType.
constexpr uint16_t kTimeZoneTable = 500;
