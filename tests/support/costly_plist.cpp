/*
 * Builds large documents by repeating one small item inside an array until another copy would pass
 * the requested size. The public functions make the item, in binary or XML form, and the two array
 * helpers repeat and close it. If not even one item fits, the array is empty and the document may
 * be longer than asked.
 */
#include "tests/support/costly_plist.h"

namespace {

// "KVB0", an array of copies of item filling about bytes, "END!".
std::vector<uint8_t> ArrayKVB0(const std::vector<uint8_t> &item, size_t bytes) {
  // The 5 in the loop's condition reserves room for the array's end byte and "END!". With 2-byte
  // items and a limit of 20, five items fit: 5 + 10 + 5.
  std::vector<uint8_t> document = {'K', 'V', 'B', '0', 0xA0};
  while (document.size() + item.size() + 5 <= bytes) document.insert(document.end(), item.begin(), item.end());
  document.insert(document.end(), {0x00, 'E', 'N', 'D', '!'});
  return document;
}

// A property list of an array of copies of item filling about bytes.
std::string ArrayXML(const std::string &item, size_t bytes) {
  static const std::string kHead = "<plist version=\"1.0\"><array>", kTail = "</array></plist>";
  std::string document = kHead;
  while (document.size() + item.size() + kTail.size() <= bytes) document += item;
  return document + kTail;
}

}  // namespace

std::vector<uint8_t> EmptyDictionariesKVB0(size_t bytes) {
  return ArrayKVB0({0xD0, 0x00}, bytes);
}

std::vector<uint8_t> EmptyArraysKVB0(size_t bytes) {
  return ArrayKVB0({0xA0, 0x00}, bytes);
}

std::vector<uint8_t> SmallDictionariesKVB0(int32_t pairs, size_t bytes) {
  std::vector<uint8_t> item = {0xD0};
  // Two pairs give D0, 10 00 08, 10 01 08, 00. The index is stored in one byte, so keys differ for
  // up to 256 pairs.
  for (int32_t i = 0; i < pairs; ++i) item.insert(item.end(), {0x10, static_cast<uint8_t>(i), 0x08});
  item.push_back(0x00);
  return ArrayKVB0(item, bytes);
}

std::vector<uint8_t> DictionaryChainsKVB0(int32_t levels, size_t bytes) {
  std::vector<uint8_t> item;
  // Three levels give D0 08 D0 08 D0 00 00 00: two dictionaries opened with their key, the empty
  // one, then two end bytes. levels must be at least 1, since levels - 1 is the count of those end
  // bytes.
  for (int32_t i = 1; i < levels; ++i) item.insert(item.end(), {0xD0, 0x08});
  item.insert(item.end(), {0xD0, 0x00});
  item.insert(item.end(), static_cast<size_t>(levels - 1), 0x00);
  return ArrayKVB0(item, bytes);
}

std::string EmptyDictionariesXML(size_t bytes) {
  return ArrayXML("<dict/>", bytes);
}

std::string EmptyArraysXML(size_t bytes) {
  return ArrayXML("<array/>", bytes);
}

std::string SmallDictionariesXML(int32_t pairs, size_t bytes) {
  std::string item = "<dict>";
  for (int32_t i = 0; i < pairs; ++i) item += "<key>" + std::string(1, static_cast<char>('a' + i)) + "</key><false/>";
  return ArrayXML(item + "</dict>", bytes);
}

std::string DictionaryChainsXML(int32_t levels, size_t bytes) {
  std::string item;
  // The innermost dictionary is the self-closing one, so three levels open two dictionaries here
  // and close two after it.
  for (int32_t i = 1; i < levels; ++i) item += "<dict><key/>";
  item += "<dict/>";
  for (int32_t i = 1; i < levels; ++i) item += "</dict>";
  return ArrayXML(item, bytes);
}
