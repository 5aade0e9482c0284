/*
 * Builds information elements byte by byte and runs the vendor element search and the two parsers
 * on top of it over them, then checks the WPS PIN check digit on its own. Element writes the id
 * and length, Vendor puts an OUI and type in front of the body, and Join strings elements together
 * as a received buffer would hold them. The parsers search the whole buffer themselves, so the
 * wanted element may stand behind others.
 */
#include "core/wireless/vendor_elements.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/kv/kv_errors.h"
#include "core/wireless/maker_ouis.h"
#include "core/wireless/wps_pin.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The length field is one byte, so a body may hold at most 255 bytes; 256 would be written as 0.
// Element(0, {'n', 'e', 't'}) gives 0, 3, 'n', 'e', 't'.
Bytes Element(uint8_t id, const Bytes &body) {
  Bytes e = {id, static_cast<uint8_t>(body.size())};
  e.insert(e.end(), body.begin(), body.end());
  return e;
}

// The OUI goes out with its high byte first: 0x0050F2 becomes 00 50 F2. The element's length
// covers OUI and type too, so two bytes of rest make a length of 6.
Bytes Vendor(uint32_t oui, uint8_t type, const Bytes &rest) {
  Bytes body = {static_cast<uint8_t>(oui >> 16), static_cast<uint8_t>(oui >> 8), static_cast<uint8_t>(oui),
                type};
  body.insert(body.end(), rest.begin(), rest.end());
  return Element(kVendorSpecificElementID, body);
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes &p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const Bytes kSSID = Element(0, {'n', 'e', 't'});
// The payload is the product 0x77, then the flags 0x1234 with the high byte first.
const Bytes kGeneral = Vendor(kMakerFirstOUI, kMakerGeneralIEType, {0x77, 0x12, 0x34});
// The payload is a type byte 0, a version 1, the role 2 and four bytes of capabilities, high byte
// first. The error cases below change one of these at a time.
const Bytes kDWDS = Vendor(kMakerSecondOUI, kMakerDWDSIEType, {0x00, 0x01, 0x02, 0xDE, 0xAD, 0xBE, 0xEF});

}  // namespace

TEST(VendorElements, FindByOUIAndType) {
  const Bytes wps = Vendor(0x0050F2, 4, {0x10, 0x4A});
  const Bytes ies = Join({kSSID, wps, kGeneral});
  const uint8_t *body = nullptr, *next = nullptr;
  size_t length = 0;
  // The key holds the OUI in its upper 24 bits and the type in the lowest byte. The body and
  // length start after the type, so only 0x10 and 0x4A are counted.
  ASSERT_EQ(FindVendorIE(ies.data(), ies.data() + ies.size(), 0x0050F204, &body, &length, &next), 0);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(body[0], 0x10);
  EXPECT_EQ(next, ies.data() + kSSID.size() + wps.size());
  EXPECT_EQ(FindVendorIE(ies.data(), ies.data() + ies.size(), 0x0050F205, &body, &length, nullptr),
            kNotFoundErr);
  EXPECT_EQ(FindVendorIE(ies.data(), ies.data(), 0x0050F204, &body, &length, nullptr), kNotFoundErr);

  // A vendor element of length 3 (OUI without type) never matches.
  const Bytes shortVendor = Element(kVendorSpecificElementID, {0x00, 0x50, 0xF2});
  const Bytes withShort = Join({shortVendor, Element(1, {0x04})});
  EXPECT_EQ(FindVendorIE(withShort.data(), withShort.data() + withShort.size(), 0x0050F200, &body, &length,
                         nullptr),
            kNotFoundErr);
}

TEST(VendorElements, OverrunsEndTheWalk) {
  // A vendor element whose length passes the end fails the search, even when
  // the wanted element came later in what the length claims.
  Bytes broken = Join({kSSID, Element(kVendorSpecificElementID, {0x00, 0x50, 0xF2, 0x04})});
  // This is the length byte of the second element. It now claims 200 bytes where far fewer follow,
  // so the valid general element appended next lies inside the false claim and must not be found.
  broken[kSSID.size() + 1] = 200;
  broken.insert(broken.end(), kGeneral.begin(), kGeneral.end());
  uint8_t product;
  uint16_t flags;
  EXPECT_EQ(ParseGeneralIE(broken.data(), broken.data() + broken.size(), &product, &flags), kSizeErr);

  // Any other element that overruns just ends the walk.
  Bytes other = Join({Element(48, {1, 2, 3})});
  // The element with id 48 claims 255 bytes but holds 3. Since it is not a vendor element, the
  // result is kNotFoundErr and not kSizeErr.
  other[1] = 255;
  EXPECT_EQ(ParseGeneralIE(other.data(), other.data() + other.size(), &product, &flags), kNotFoundErr);
  // A single stray byte at the end is no element.
  const Bytes stray = Join({kGeneral, Bytes{kVendorSpecificElementID}});
  EXPECT_EQ(ParseGeneralIE(stray.data(), stray.data() + stray.size(), &product, &flags), 0);
}

TEST(VendorElements, GeneralAndDWDS) {
  const Bytes ies = Join({kSSID, kDWDS, kGeneral});
  uint8_t product = 0, role = 0;
  uint16_t flags = 0;
  uint32_t capabilities = 0;
  ASSERT_EQ(ParseGeneralIE(ies.data(), ies.data() + ies.size(), &product, &flags), 0);
  EXPECT_EQ(product, 0x77);
  EXPECT_EQ(flags, 0x1234);
  ASSERT_EQ(ParseDWDSIE(ies.data(), ies.data() + ies.size(), &role, &capabilities), 0);
  EXPECT_EQ(role, 2);
  EXPECT_EQ(capabilities, 0xDEADBEEFu);

  // Once OUI and type match, a bad payload gives its own error: six bytes instead of seven, a
  // wrong type byte, a wrong version. With another OUI or type the element is simply not found.
  struct Case {
    Bytes element;
    int32_t err;
  } dwds[] = {
      {Vendor(kMakerSecondOUI, kMakerDWDSIEType, {0x00, 0x01, 0x02, 0xDE, 0xAD, 0xBE}), kSizeErr},
      {Vendor(kMakerSecondOUI, kMakerDWDSIEType, {0x01, 0x01, 0x02, 0xDE, 0xAD, 0xBE, 0xEF}), kTypeErr},
      {Vendor(kMakerSecondOUI, kMakerDWDSIEType, {0x00, 0x02, 0x02, 0xDE, 0xAD, 0xBE, 0xEF}), kVersionErr},
      {Vendor(kMakerSecondOUI, 3, {0x00, 0x01, 0x02, 0xDE, 0xAD, 0xBE, 0xEF}), kNotFoundErr},
      {Vendor(kMakerFirstOUI, kMakerDWDSIEType, {0x00, 0x01, 0x02, 0xDE, 0xAD, 0xBE, 0xEF}), kNotFoundErr},
  };
  for (const Case &c : dwds) {
    EXPECT_EQ(ParseDWDSIE(c.element.data(), c.element.data() + c.element.size(), &role, &capabilities),
              c.err);
  }
  const Bytes shortGeneral = Vendor(kMakerFirstOUI, kMakerGeneralIEType, {0x77, 0x12});
  EXPECT_EQ(ParseGeneralIE(shortGeneral.data(), shortGeneral.data() + shortGeneral.size(), &product, &flags),
            kSizeErr);
}

TEST(WPSPIN, ExactlyOneCheckDigitPerPrefix) {
  // Tries all 100 million eight-digit PINs; each call adds 0 or 1, so the sum is the number of
  // accepted check digits for the prefix.
  for (uint32_t prefix = 0; prefix < 10000000; prefix++) {
    int valid = 0;
    for (uint32_t digit = 0; digit < 10; digit++) valid += IsValidWPSPIN(prefix * 10 + digit);
    ASSERT_EQ(valid, 1) << prefix;
  }
  // The digits are weighted 3 and 1 in turn: 3 * (1 + 3 + 5 + 7) + (2 + 4 + 6 + 0) = 60, a
  // multiple of 10. A final 8 makes it 68.
  EXPECT_TRUE(IsValidWPSPIN(12345670));
  EXPECT_FALSE(IsValidWPSPIN(12345678));
  // Digits above the eighth are ignored.
  EXPECT_TRUE(IsValidWPSPIN(912345670));
  EXPECT_FALSE(IsValidWPSPIN(912345671));
}
