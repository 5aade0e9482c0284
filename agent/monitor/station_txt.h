// TXT records of base stations as the agent reads them: one text after the
// length byte, pairs of a four-character key, '=' and a value, separated by
// ','; a '\' makes the next character part of the value. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kv/kv_dictionary.h"

// Errors of ParseTXTPair.
constexpr int32_t kTXTPairEmptyErr = -5;        // no text
constexpr int32_t kTXTPairKeyErr = -18;         // no '=' after exactly four characters
constexpr int32_t kTXTPairNoValueErr = -15;     // the text ends after the '='
constexpr int32_t kTXTPairEscapeEndErr = -12;   // the text ends right after a '\'

// Parses the pair at the start of the text: code gets the four key bytes
// (big-endian), buffer the value up to the next unescaped ',' (consumed) or
// the end, cut to bufferSize - 1 bytes and a NUL, valueLength the bytes
// stored, rest and restLength what follows. Outputs may be null.
int32_t ParseTXTPair(const char *text, size_t length, uint32_t *code, char *buffer, size_t bufferSize,
                     size_t *valueLength, const char **rest, size_t *restLength);

// Every pair until ParseTXTPair fails, typed by its code's wire type under
// its four-character key (pairs of unknown codes or values that do not
// convert are left out), and syVs from syDs when missing. kSizeErr for an
// empty record, kNoMemoryErr; the caller releases the dictionary.
int32_t TXTToStationDictionary(const uint8_t *txt, size_t length, KVDictionaryRef *dictionary);

// The station's MAC (the first waMA, else the first raMA) in two words: the
// first four bytes and the last two. kNotFoundErr for neither, the MAC
// parser's error.
struct StationGroupKey {
  uint32_t high;
  uint32_t low;
  bool operator==(const StationGroupKey &) const = default;
};
int32_t GroupKeyFromTXT(const uint8_t *txt, size_t length, StationGroupKey *key);
