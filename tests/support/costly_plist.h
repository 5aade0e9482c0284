// Property lists shaped to cost the most memory per byte when read: many
// empty or small dictionaries, and long chains of dictionaries each holding
// the next. Each is an array of such shapes, of about `bytes` bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// KVB0: empty dictionaries; empty arrays.
std::vector<uint8_t> EmptyDictionariesKVB0(size_t bytes);
std::vector<uint8_t> EmptyArraysKVB0(size_t bytes);
// KVB0: dictionaries of `pairs` pairs (small-number keys, false values).
std::vector<uint8_t> SmallDictionariesKVB0(int32_t pairs, size_t bytes);
// KVB0: chains of `levels` dictionaries, each holding the next under the key
// false, the last one empty.
std::vector<uint8_t> DictionaryChainsKVB0(int32_t levels, size_t bytes);

// The XML forms: <dict/>; <array/>; dictionaries of `pairs` (at most 26) one-letter
// keys with <false/>; chains through the empty key.
std::string EmptyDictionariesXML(size_t bytes);
std::string EmptyArraysXML(size_t bytes);
std::string SmallDictionariesXML(int32_t pairs, size_t bytes);
std::string DictionaryChainsXML(int32_t levels, size_t bytes);
