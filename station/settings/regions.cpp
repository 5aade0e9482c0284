/*
 * Finds the region number for a two- or three-letter country code by a linear walk over a constant
 * table. An exact three-letter match ends the walk at once, while a match on the first two letters
 * is merely noted and may be replaced by a later row. The main lookup reports whether it found
 * anything; a wrapper on top folds a miss into region 0.
 */
#include "station/settings/regions.h"

#include <cstring>

namespace {

// The arrays have room for two or three letters and the terminator. Region numbers skip 50 and 51,
// so row position and region part ways after 49 and the number must be read from the row.
// kRegionRowCount has to equal the number of rows: a larger count would add zeroed rows, whose
// empty codes match an empty countryCode with region 0.
struct RegionRow {
  char code2[3];
  char code3[4];
  int32_t region;
};

// Region numbers 50 and 51 are not here: the session maps 0 and 1 to them
// where the station offers them.
constexpr RegionRow kRegionRows[kRegionRowCount] = {
    {"US", "USA", 0},   {"CA", "CAN", 1},   {"MX", "MEX", 2},   {"CO", "COL", 3},   {"PR", "PRI", 4},
    {"BR", "BRA", 5},   {"CL", "CHL", 6},   {"JP", "JAP", 7},   {"AT", "AUT", 8},   {"BE", "BEL", 9},
    {"CY", "CYP", 10},  {"CZ", "CZE", 11},  {"DK", "DNK", 12},  {"EE", "EST", 13},  {"FR", "FRA", 14},
    {"FI", "FIN", 15},  {"DE", "DEU", 16},  {"GR", "GRC", 17},  {"HU", "HUN", 18},  {"IL", "ISL", 19},
    {"IT", "ITA", 20},  {"IE", "IRL", 21},  {"LV", "LVA", 22},  {"LI", "LIE", 23},  {"LT", "LTU", 24},
    {"LU", "LUX", 25},  {"MT", "MLT", 26},  {"NL", "NLD", 27},  {"NO", "NOR", 28},  {"PL", "POL", 29},
    {"PT", "PRT", 30},  {"SK", "SVK", 31},  {"SI", "SVN", 32},  {"ES", "ESP", 33},  {"SE", "SWE", 34},
    {"CH", "CHE", 35},  {"GB", "GBR", 36},  {"AU", "AUS", 37},  {"HK", "HKG", 38},  {"NZ", "NZL", 39},
    {"SG", "SGP", 40},  {"PH", "PHL", 41},  {"CN", "CHN", 42},  {"MY", "MAL", 43},  {"TW", "TWN", 44},
    {"KR", "KOR", 45},  {"TH", "THA", 46},  {"AR", "ARG", 47},  {"VE", "VEN", 48},  {"RU", "RUS", 49},
    {"BG", "BGR", 52},  {"RO", "ROM", 53},  {"IN", "IND", 54},  {"VN", "VNM", 55},  {"LK", "LKA", 56},
    {"BN", "BRN", 57},  {"PK", "PAK", 58},  {"NP", "NPL", 59},  {"BD", "BGD", 60},  {"PE", "PER", 61},
    {"AF", "AFG", 62},  {"AL", "ALB", 63},  {"DZ", "DZA", 64},  {"AS", "ASM", 65},  {"AD", "AND", 66},
    {"AO", "AGO", 67},  {"AI", "AIA", 68},  {"AQ", "ATA", 69},  {"AG", "ATG", 70},  {"AM", "ARM", 71},
    {"AW", "ABW", 72},  {"AZ", "AZE", 73},  {"BS", "BHS", 74},  {"BH", "BHR", 75},  {"BB", "BRB", 76},
    {"BY", "BLR", 77},  {"BZ", "BLZ", 78},  {"BJ", "BEN", 79},  {"BM", "BMU", 80},  {"BT", "BTN", 81},
    {"BO", "BOL", 82},  {"BA", "BIH", 83},  {"BW", "BWA", 84},  {"BV", "BVT", 85},  {"IO", "IOT", 86},
    {"BF", "BFA", 87},  {"BI", "BDI", 88},  {"KH", "KHM", 89},  {"CM", "CMR", 90},  {"CV", "CPV", 91},
    {"KY", "CYM", 92},  {"CF", "CAF", 93},  {"TD", "TCD", 94},  {"CX", "CXR", 95},  {"CC", "CCK", 96},
    {"KM", "COM", 97},  {"CG", "COG", 98},  {"CK", "COK", 99},  {"CR", "CRI", 100}, {"CI", "CIV", 101},
    {"HR", "HRV", 102}, {"DJ", "DJI", 103}, {"DM", "DMA", 104}, {"DO", "DOM", 105}, {"TP", "TMP", 106},
    {"EC", "ECU", 107}, {"EG", "EGY", 108}, {"SV", "SLV", 109}, {"GQ", "GNQ", 110}, {"ER", "ERI", 111},
    {"ET", "ETH", 112}, {"FK", "FLK", 113}, {"FO", "FRO", 114}, {"FJ", "FJI", 115}, {"GF", "GUF", 116},
    {"PF", "PYF", 117}, {"TF", "ATF", 118}, {"GA", "GAB", 119}, {"GM", "GMB", 120}, {"GE", "GEO", 121},
    {"GH", "GHA", 122}, {"GI", "GIB", 123}, {"GL", "GRL", 124}, {"GD", "GRD", 125}, {"GP", "GLP", 126},
    {"GU", "GUM", 127}, {"GT", "GTM", 128}, {"GN", "GIN", 129}, {"GW", "GNB", 130}, {"GY", "GUY", 131},
    {"HT", "HTI", 132}, {"HN", "HND", 133}, {"ID", "IDN", 134}, {"IR", "IRN", 135}, {"IQ", "IRQ", 136},
    {"IL", "ISR", 137}, {"JM", "JAM", 138}, {"JO", "JOR", 139}, {"KZ", "KAZ", 140}, {"KE", "KEN", 141},
    {"KP", "PRK", 142}, {"KW", "KWT", 143}, {"LB", "LBN", 144}, {"LY", "LBY", 145}, {"MO", "MAC", 146},
    {"MK", "MKD", 147}, {"MC", "MCO", 148}, {"MA", "MAR", 149}, {"NI", "NIC", 150}, {"OM", "OMN", 151},
    {"QA", "QAT", 152}, {"SA", "SAU", 153}, {"ZA", "ZAF", 154}, {"SY", "SYR", 155}, {"TT", "TTO", 156},
    {"TN", "TUN", 157}, {"TR", "TUR", 158}, {"AE", "ARE", 159}, {"UA", "UKR", 160}, {"UY", "URY", 161},
    {"UZ", "UZB", 162}, {"YE", "YEM", 163}, {"ZW", "ZWE", 164},
};

}  // namespace

// Case matters, and letters past the third are ignored. *region is left alone when nothing
// matches.
bool Settings_FindCountryRegion(const char *countryCode, int32_t *region) {
  if (countryCode == nullptr || region == nullptr) return false;
  // Several three-letter codes share their first two letters with another
  // country's two-letter code (CHL and CH, AUT and AU): a country's own
  // three-letter row wins, the two-letter prefix (last matching row) is the
  // fallback.
  bool found = false;
  // The walk cannot stop at a prefix: for "BEN" the row of BE notes 9 first, and the code's own
  // row further down then gives 79.
  for (const RegionRow &row : kRegionRows) {
    if (strncmp(countryCode, row.code3, 3) == 0) {
      *region = row.region;
      return true;
    }
    // "JPN" equals no three-letter code in the table and gets 7 through JP. A plain "US" also
    // arrives here, since its terminator differs from the third letter of "USA".
    if (strncmp(countryCode, row.code2, 2) == 0) {
      *region = row.region;
      found = true;
    }
  }
  return found;
}

// The 0 for an unknown or null code is also the region of US; a caller that must tell the two
// apart needs Settings_FindCountryRegion.
int32_t Settings_RegionFromCountryCode(const char *countryCode) {
  int32_t region = 0;
  return Settings_FindCountryRegion(countryCode, &region) ? region : 0;
}
