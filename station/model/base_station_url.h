// Station URLs: the addresses and parameters a station link carries.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

// {scheme, host, baseStations: [...]} from a station URL: each query
// parameter goes into the current entry of baseStations, and a key that
// begins "address" (or the first parameter) starts a new entry. Values are
// percent-decoded into at most 256 bytes. kParamErr for a null or empty text;
// a decoding error drops the dictionary.
int32_t ParseBaseStationURL(const char *text, KVTypeRef *outDictionary);
