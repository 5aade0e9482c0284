// Where a disk's shares are reached: its server name, and whether that name
// leads to the disk. Any thread.
#pragma once

#include <string>

#include "core/kv/kv.h"

constexpr size_t kServerNameMaxCharacters = 15;

// The part of dnsName before the first '.', cut to at most 15 characters.
std::string DiskServerName(const char *dnsName);

// True when the name resolves to one of the addresses of the disk's
// `sockaddrs`, so that what is sent to the name reaches the disk.
bool ServerNameReachesDisk(const std::string &server, KVTypeRef disk);
