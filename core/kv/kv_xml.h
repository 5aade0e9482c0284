// XML property lists: the text form of object trees (configuration files, the
// update catalogue, the string tables). Reentrant; any thread.
//
// The writer puts the XML declaration, a DOCTYPE naming kKVXMLPropertyListDTD,
// <plist version="1.0">, the root object and </plist>, one element per line
// and one tab per nesting level; dictionary keys in ascending order of their
// UTF-8 bytes, an empty line between two pairs; data as Base64 in lines of at
// most 72 characters. The reader parses with expat and ignores attributes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kv/kv_data.h"
#include "core/kv/kv_object.h"

inline constexpr char kKVXMLPropertyListDTD[] = "http://www.corva.com/DTDs/PropertyList-1.0.dtd";

// allocator must be null (kParamErr). kNotWritableErr for an object of a class
// without an XML form, a string or key that XML 1.0 cannot carry (invalid
// UTF-8, a control character other than tab, line feed and carriage return,
// U+FFFE, U+FFFF), or a date with a field the reader refuses (month 1 to 12,
// day 1 to 31, hour 0 to 23, minute and second 0 to 59); kBadReferenceErr for
// a dictionary key that is not a string. What it writes, the reader reads
// back equal.
int32_t KVLXMLWriteData(KVAllocatorRef allocator, KVTypeRef object, KVDataRef *outData);
// The document in a new data object, or null.
KVDataRef KVXMLWrite(KVAllocatorRef allocator, KVTypeRef object);

// The object tree of a document; the caller owns it. Dictionary keys of the
// same text share one string object, integers of the same text one number
// object. kMalformedErr for text that is not well-formed XML, for a plist element
// without exactly one child element, an unknown element, a dictionary whose
// children are not key/value pairs, bad Base64 or more than 256 nested arrays
// and dictionaries; kNameErr when the root element is not plist; kDateErr for a bad
// date; kSizeErr for a real of more than 62 bytes.
int32_t KVLXMLReadBytes(KVAllocatorRef allocator, const void *bytes, size_t length, KVTypeRef *outObject);
// The object tree of the document held by data, or null.
KVTypeRef KVXMLRead(KVAllocatorRef allocator, KVTypeRef data);
