// Property lists of many keys, as a careless or hostile file holds them, for
// checks and benchmarks of how reading grows with the size of a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// keyCount distinct keys: "k0000000", "k0000001" ...
std::vector<std::string> CountedKeys(int32_t keyCount);
// 2^stages distinct keys of 6 * stages characters that all have the same
// 32-bit FNV-1 hash (each stage picks one of two 6-character blocks that
// lead to the same state).
std::vector<std::string> SameHashKeys(int32_t stages);

// An XML property list of one dictionary: each key with an integer (its
// index); when headerKey is not null, first headerKey with 32 zero bytes of
// data.
std::string LargePlistXML(const std::vector<std::string> &keys, const char *headerKey = nullptr);
// The same dictionary as KVB0 bytes.
std::vector<uint8_t> LargePlistKVB0(const std::vector<std::string> &keys);
// KVB0 bytes of dictionaries nested levels deep through their keys: each of
// 32 pairs whose first key is the dictionary of the level below; the
// innermost key is an array of elements small integers.
std::vector<uint8_t> NestedKeysKVB0(int32_t levels, int32_t elements);
// KVB0 bytes of a dictionary of pairs pairs whose keys are dictionaries of
// the level below, levels deep (pairs^(levels-1) innermost ones, of text keys
// and small numbers). Keys side by side differ only in their last pair, so
// the keys of one dictionary are alike nearly all through: of one count, and
// equal but for one value deep inside.
std::vector<uint8_t> NestedDictionaryKeysKVB0(int32_t pairs, int32_t levels);
