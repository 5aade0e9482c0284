/*
 * Translates between country numbers and the moCI and moCC values of a modem through one constant
 * table. Both directions first pick a column from the modem version, so a value must be looked up
 * with the version it was made for. Within a column each moCI value occurs once, which makes the
 * way from country to moCI and back exact; moCC values repeat and cannot be traced back.
 */
#include "station/settings/modem_countries.h"

#include "core/kv/kv_errors.h"

namespace {

// {country, moCI a, moCI b, moCC a, moCC b}; the "a" columns apply to modem
// versions 1 and 4. -1: the modem does not offer the country.
struct ModemCountryRow {
  int8_t country;
  int8_t countryIndex[2];
  int8_t countryCode[2];
};

// Rows must stay in country order without gaps, because LookupModemCountry indexes by country - 1.
constexpr ModemCountryRow kModemCountries[kModemCountryCount] = {
    {1, {5, 5}, {40, 40}},    {2, {6, 6}, {1, 1}},      {3, {7, 7}, {16, 16}},    {4, {8, 8}, {22, 22}},
    {5, {9, 9}, {47, 47}},    {6, {10, 10}, {47, 47}},  {7, {11, 11}, {16, 16}},  {8, {12, 12}, {14, 4}},
    {9, {13, 13}, {5, 5}},    {10, {14, 14}, {14, 4}},  {11, {15, 15}, {16, 16}}, {12, {16, 16}, {22, 22}},
    {13, {17, 17}, {22, 22}}, {14, {18, 18}, {16, 4}},  {15, {19, 19}, {22, 22}}, {16, {20, 20}, {16, 16}},
    {17, {21, 21}, {8, 8}},   {18, {22, 22}, {43, 43}}, {19, {23, 23}, {47, 47}}, {20, {24, 24}, {22, 22}},
    {21, {25, 25}, {47, 47}}, {22, {26, 26}, {14, 4}},  {23, {27, 27}, {40, 48}}, {24, {28, 28}, {16, 16}},
    {25, {29, 29}, {22, 22}}, {26, {30, 30}, {47, 47}}, {27, {31, 31}, {15, 15}}, {28, {1, 1}, {47, 47}},
    {29, {32, 32}, {47, 47}}, {30, {-1, 33}, {-1, 40}}, {31, {33, 34}, {15, 15}}, {32, {3, 3}, {14, 14}},
    {33, {4, 4}, {15, 15}},   {34, {34, 35}, {47, 47}}, {35, {35, 36}, {22, 22}}, {36, {2, 2}, {16, 16}},
    {37, {0, 0}, {22, 22}},
};

int ColumnOf(uint32_t modemVersion) {
  return modemVersion == 1 || modemVersion == 4 ? 0 : 1;
}

}  // namespace

int32_t LookupModemCountry(int32_t country, uint32_t modemVersion, int32_t *outCI, int32_t *outCC) {
  if (country < 1 || country > kModemCountryCount) return kRangeErr;
  const ModemCountryRow &row = kModemCountries[country - 1];
  int column = ColumnOf(modemVersion);
  // Country 30 is refused on version 1, where its row holds -1, and gives 33 and 40 on version 2.
  if (row.countryIndex[column] < 0 || row.countryCode[column] < 0) return kUnsupportedErr;
  if (outCI != nullptr) *outCI = row.countryIndex[column];
  if (outCC != nullptr) *outCC = row.countryCode[column];
  return 0;
}

int32_t FindModemCountry(int32_t countryIndex, uint32_t modemVersion) {
  int column = ColumnOf(modemVersion);
  for (const ModemCountryRow &row : kModemCountries) {
    // moCI 34 is country 34 on version 1 but 31 on version 2. The sign test keeps a countryIndex
    // of -1 from matching the row marked as not offered.
    if (row.countryIndex[column] >= 0 && row.countryIndex[column] == countryIndex) return row.country;
  }
  return kModemCountryCount;
}
