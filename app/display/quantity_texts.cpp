/*
 * Formats bit rates and byte counts as a number plus a localized unit. Rates put the number into a
 * localized format, while byte counts append the unit text after a space. Both scale by 1024 and
 * get their digits from Number.
 */
#include "app/display/quantity_texts.h"

#include <array>
#include <cstdio>

#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"

namespace {

constexpr uint32_t kKilo = 1024;
constexpr std::array<const char *, 4> kUnitKeys = {"KiloBytesSuffix", "MegaBytesSuffix", "GigaBytesSuffix",
                                                   "TeraBytesSuffix"};

std::u16string Number(const char *format, double value) {
  char text[64];
  // snprintf takes the decimal point from the C locale in force, not from the string tables.
  snprintf(text, sizeof text, format, value);
  return Utf8ToUtf16(text);
}

CString WithUnit(const std::u16string &number, const char *unitKey) {
  CString unit;
  GetLocalizedString(kGeneralTextsTable, unitKey, &unit);
  return CString(number + u" ") + unit;
}

}  // namespace

void BitRateToText(uint32_t kilobitsPerSecond, std::string *out) {
  if (out == nullptr) return;
  out->clear();
  if (kilobitsPerSecond < 1) return;
  // Exactly 1024 stays in kilobits. Above it, 1536 becomes "1.5" and 2048 becomes "2".
  const bool megabits = kilobitsPerSecond > kKilo;
  CString format;
  if (GetLocalizedString(kGuestNetworkTable,
                         megabits ? "FormattedMegabitsPerSecond" : "FormattedKilobitsPerSecond",
                         &format) != kStringFound) {
    return;
  }
  std::u16string number;
  if (!megabits) {
    number = Number("%.0f", kilobitsPerSecond);
  } else if (kilobitsPerSecond % kKilo == 0) {
    number = Number("%.0f", kilobitsPerSecond / kKilo);
  } else {
    number = Number("%.1f", kilobitsPerSecond / static_cast<double>(kKilo));
  }
  *out = FormatLocalized(format, number.c_str()).ToUtf8();
}

void ByteSizeToText(uint64_t bytes, CString *out) {
  if (out == nullptr) return;
  if (bytes < kKilo) {
    *out = WithUnit(Number("%.0f", static_cast<double>(bytes)), "BytesSuffix");
    return;
  }
  // The value starts in kilobytes to match the first unit key, and each round moves both on by one
  // unit. For 1572864 bytes it is 1536, too large for kilobytes, then 1.5 in megabytes.
  double value = static_cast<double>(bytes) / kKilo;
  for (const char *unitKey : kUnitKeys) {
    if (value < kKilo) {
      *out = WithUnit(Number("%.1f", value), unitKey);
      return;
    }
    value /= kKilo;
  }
}
