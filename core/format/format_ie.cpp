// %{ie}: 802.11 information elements, one per line; vendor elements of the
// maker and of Wi-Fi Protected Setup with their TLVs.
#include "core/format/format_internal.h"
#include "core/wireless/maker_ouis.h"
#include "core/wireless/vendor_elements.h"

namespace {

// Names are padded to this width so that the values after them line up.
constexpr int kNameColumn = 27;
constexpr uint8_t kVendorElement = kVendorSpecificElementID;
constexpr uint8_t kSnapJoinIEType = 3;  // second OUI
// This constant and those below hold the OUI in the upper three bytes and the type in the lowest,
// the layout in which Vendor builds ouiType.
constexpr uint32_t kGeneralElement = kMakerFirstOUI << 8 | kMakerGeneralIEType;
constexpr uint32_t kDWDSElement = kMakerSecondOUI << 8 | kMakerDWDSIEType;
constexpr uint32_t kSnapJoinElement = kMakerSecondOUI << 8 | kSnapJoinIEType;
constexpr uint32_t kWPSElement = 0x0050F204;
constexpr uint16_t kWPSConfigMethods = 0x1008;

// The caller must have checked that two bytes are there. The bytes 10 08 give 0x1008.
uint16_t ReadBigEndian16(const uint8_t *bytes) {
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

// Elements walks the list and hands vendor elements to Vendor, which passes nested TLVs to
// SnapJoin or WPS; those print one level deeper. Each walk checks a length against the bytes left
// before it touches the content. Content that breaks such a check is dumped through Malformed and
// ends the whole listing.
class ElementPrinter {
 public:
  ElementPrinter(FormatOut &out, int64_t level) : out_(out), level_(level) {}

  // Each element is an id byte, a length byte and that many bytes of body: 00 03 61 62 63 prints
  // id 0 as SSID 'abc'.
  void Elements(const uint8_t *p, const uint8_t *end) {
    while (p < end && !out_.Failed()) {
      if (end - p < 2) return Malformed("### bad IE header:", p, end);
      uint8_t id = p[0];
      size_t length = p[1];
      const uint8_t *body = p + 2;
      // Compares the length with the bytes left rather than advancing the pointer first, so no
      // pointer past end is ever formed.
      if (length > static_cast<size_t>(end - body)) return Malformed("### bad IE length:", p, end);
      switch (id) {
        case 0:
          Line(level_, id, "SSID");
          out_.Char('\'');
          out_.Write(reinterpret_cast<const char *>(body), length);
          out_.Write("'\n");
          break;
        case 1: HexLine(id, "Supported Rates", body, length); break;
        case 3: HexLine(id, "DS Parameter Set", body, length); break;
        case 50: HexLine(id, "Extended Supported Rates", body, length); break;
        case kVendorElement:
          // Vendor has already printed the reason when it returns false, so nothing is added here.
          if (!Vendor(p, body, length, end)) return;
          break;
        default: HexLine(id, "<<UNKNOWN>>", body, length); break;
      }
      // Continues from the element's own length, however much of the body its printer used.
      p = body + length;
    }
  }

 private:
  // Leaves the line open; the caller writes the value and the line feed. The level is a parameter
  // because nested TLVs sit one deeper than level_.
  void Line(int64_t level, int id, const char *name) {
    out_.Indent(level);
    out_.Printf("%3d %-*s", id, kNameColumn, name);
  }

  // The length is passed as size and as maximum, so nothing is cut; precision 0 without #'s gives
  // spaced hex.
  void Hex(const uint8_t *bytes, size_t length) {
    FormatDumpBytes(out_, bytes, length, length, 0, 0, 0);
    out_.Char('\n');
  }

  void HexLine(int id, const char *name, const uint8_t *bytes, size_t length) {
    Line(level_, id, name);
    Hex(bytes, length);
  }

  // Dumps everything from rest to the end of the enclosing data. The nested %H reads a pointer and
  // two size_t values, so length must keep that type.
  void Malformed(const char *what, const uint8_t *rest, const uint8_t *end) {
    auto length = static_cast<size_t>(end - rest);
    out_.Indent(level_);
    out_.Printf("%s\n%2.1H", what, rest, length, length);
  }

  // False when malformed content ends the listing.
  bool Vendor(const uint8_t *element, const uint8_t *body, size_t length, const uint8_t *end) {
    // The OUI and type take four bytes. Passing this check is also what keeps length - 4 below
    // from wrapping around.
    if (length < 4) {
      Malformed("### bad vendor IE:", element, end);
      return false;
    }
    // Widened before shifting, since a first byte of 0x80 or more shifted by 24 would not fit an
    // int. The bytes 00 50 F2 04 give 0x0050F204.
    uint32_t ouiType = uint32_t{body[0]} << 24 | uint32_t{body[1]} << 16 | uint32_t{body[2]} << 8 | body[3];
    const uint8_t *content = body + 4;
    const uint8_t *contentEnd = body + length;
    switch (ouiType) {
      case kGeneralElement:
        Line(level_, kVendorElement, "Corva General IE");
        // Seven bytes are the four of OUI and type, one for the product ID and two for the flags.
        // A shorter element is dumped but does not end the listing, as its outer length was valid.
        if (length < 7) {
          out_.Printf("### bad Corva General IE:\n%2.1H", body, length, length);
        } else {
          out_.Printf("product ID %d flags 0x%x\n", content[0], ReadBigEndian16(content + 1));
        }
        return true;
      case kDWDSElement:
        Line(level_, kVendorElement, "DWDS");
        Hex(content, length - 4);
        return true;
      case kSnapJoinElement:
        Line(level_, kVendorElement, "SnapJoin");
        out_.Char('\n');
        return SnapJoin(content, contentEnd);
      case kWPSElement:
        Line(level_, kVendorElement, "WPS");
        out_.Char('\n');
        return WPS(content, contentEnd);
      // Dumps from body and not content, so the OUI and type that were not recognised are visible.
      default: HexLine(kVendorElement, "<<UNKNOWN VENDOR>", body, length); return true;
    }
  }

  // Walks TLVs with a one-byte type and a one-byte length.
  bool SnapJoin(const uint8_t *p, const uint8_t *end) {
    // Indexed by TLV type, so the order of the entries matters. text selects quoted text instead
    // of hex.
    static const struct {
      const char *name;
      bool text;
    } kTypes[] = {{"Name", true},     {"Model", true},          {"Flags", false},         {"OfferSubTypes", true},
                  {"OfferTXT", false}, {"SearchTypes", true}, {"AuthorizedMACs", false}, {"ConfigMethods", false}};
    while (p < end && !out_.Failed()) {
      if (end - p < 2) {
        Malformed("### SnapJoin IE too small for header:", p, end);
        return false;
      }
      uint8_t type = p[0];
      size_t length = p[1];
      const uint8_t *value = p + 2;
      if (length > static_cast<size_t>(end - value)) {
        Malformed("### SnapJoin IE bad length:", p, end);
        return false;
      }
      // Must be settled before kTypes is indexed; types from 8 up print as unknown, in hex.
      bool known = type < sizeof kTypes / sizeof kTypes[0];
      Line(level_ + 1, type, known ? kTypes[type].name : "<<UNKNOWN>>");
      if (known && kTypes[type].text) {
        out_.Char('"');
        out_.Write(reinterpret_cast<const char *>(value), length);
        out_.Write("\"\n");
      } else {
        Hex(value, length);
      }
      p = value + length;
    }
    return true;
  }

  // The same walk as SnapJoin with big-endian 16-bit types and lengths, hence the four-byte
  // header. 10 08 00 02 01 08 prints type 4104, ConfigMethods, with the value "01 08".
  bool WPS(const uint8_t *p, const uint8_t *end) {
    while (p < end && !out_.Failed()) {
      if (end - p < 4) {
        Malformed("### WPS TLV too small for header:", p, end);
        return false;
      }
      uint16_t type = ReadBigEndian16(p);
      size_t length = ReadBigEndian16(p + 2);
      const uint8_t *value = p + 4;
      if (length > static_cast<size_t>(end - value)) {
        Malformed("### WPS TLV bad length:", p, end);
        return false;
      }
      Line(level_ + 1, type, type == kWPSConfigMethods ? "ConfigMethods" : "<<UNKNOWN>>");
      Hex(value, length);
      p = value + length;
    }
    return true;
  }

  FormatOut &out_;
  int64_t level_;
};

}  // namespace

// The arguments are a pointer and a size_t length, and the width serves as indentation level. An
// empty list prints nothing, even with a null pointer.
void FormatInfoElements(FormatOut &out, const FormatSpec &spec, va_list *args) {
  const auto *elements = static_cast<const uint8_t *>(va_arg(*args, const void *));
  size_t length = va_arg(*args, size_t);
  if (elements == nullptr && length != 0) {
    out.Write("<<NULL>>");
    return;
  }
  if (length == 0) return;
  ElementPrinter(out, spec.width).Elements(elements, elements + length);
}
