/*
 * Converts trees through the library's XML writer and reader, cutting the plist element off on the
 * way out and putting it back on the way in.
 */
#include "tests/support/kv_compact_xml.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/kv/kv.h"
#include "core/kv/kv_xml.h"

std::string CompactXML(KVTypeRef object) {
  KVDataRef data = KVXMLWrite(nullptr, object);
  if (data == nullptr) return "<unwritable>";
  std::string text(reinterpret_cast<const char *>(KVDataGetBytePtr(data)),
                   static_cast<size_t>(KVDataGetLength(data)));
  // The text above is a copy, so the data can go already.
  KVRelease(data);
  const char open[] = "<plist version=\"1.0\">\n";
  size_t start = text.find(open) + strlen(open);
  size_t end = text.rfind("</plist>");
  std::string compact;
  for (char c : text.substr(start, end - start)) {
    // Drops these characters wherever they stand in the body, inside string values too.
    if (c != '\t' && c != '\n') compact += c;
  }
  return compact;
}

KVTypeRef ParseCompactXML(const std::string &compact) {
  std::string text = "<plist>" + compact + "</plist>";
  KVTypeRef object = nullptr;
  EXPECT_EQ(KVLXMLReadBytes(nullptr, text.data(), text.size(), &object), kNoErr) << compact;
  return object;
}
