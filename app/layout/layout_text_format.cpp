/*
 * Turns a descriptor's text format into a configured edit field. The format first decides the
 * field's class, then its character filter, and last the unit in which its length is counted.
 * Everything is set on the object before it has a window.
 */
#include "app/layout/layout_text_format.h"

#include "app/fields/mac_address_edit.h"

namespace {

// A dotted IPv4 address takes at most this many characters.
constexpr int32_t kIPv4TextLength = 15;
constexpr int32_t kNoFilter = 0;

int32_t FilterOfFormat(TextFormat format) {
  switch (format) {
    case TextFormat::FreeText: return kNoFilter;
    case TextFormat::Hexadecimal: return kFilterHex;
    case TextFormat::IPv4Address: return kFilterIPv4Address;
    case TextFormat::IPv6Address: return kFilterIPv6Address;
    case TextFormat::DomainName: return kFilterHostName;
    case TextFormat::LocalHostName: return kFilterLocalHostName;
    case TextFormat::PortList: return kFilterPortList;
    case TextFormat::DiskName: return kFilterShareName;
    // Decimal lands here too, so digits are not enforced while typing.
    default: return kFilterASCII;
  }
}

// In bytes, an accented letter such as é uses two of the limit.
bool LimitedInBytes(TextFormat format) {
  return format == TextFormat::FreeText || format == TextFormat::DiskName;
}

}  // namespace

FilteredEditText *NewTextFieldForFormat(const PropertyDescriptor *descriptor) {
  if (!descriptor) return new FilteredEditText;
  const TextFormat format = descriptor->textFormat;
  // Returns before the filter and limit steps, so a descriptor's maximum has no effect on this
  // field.
  if (format == TextFormat::MACAddress) return new MACAddressEdit;
  auto *field = new FilteredEditText;
  const int32_t filter = FilterOfFormat(format);
  // The disk-name filter looks at the field's caret for a leading '.'.
  if (filter != kNoFilter)
    field->SetFilter(filter, filter == kFilterShareName ? static_cast<CEdit *>(field) : nullptr);
  // A maximum in the descriptor takes precedence over the built-in IPv4 length.
  if (descriptor->maximum > 0) {
    field->lengthLimit = descriptor->maximum;
    field->limitInBytes = LimitedInBytes(format);
  } else if (format == TextFormat::IPv4Address) {
    field->lengthLimit = kIPv4TextLength;
  }
  return field;
}
