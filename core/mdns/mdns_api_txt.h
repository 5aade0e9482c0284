// TXT record data as the browsing interface hands it to its clients: the
// items as one text, each item's bytes followed by kMDNSAPITXTSeparator in
// place of its length byte, the last separator dropped. TXT data comes from
// other hosts; data whose items do not parse is copied unchanged. Pure
// function; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr char kMDNSAPITXTSeparator = '\x01';

// text has room for length + 1 bytes; it ends with a NUL.
void MDNSTXTToText(const uint8_t *txt, size_t length, char *text);
