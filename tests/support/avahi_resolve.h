// avahi-resolve of a host name in the private test network
// (scripts/dnssd-netns): the IPv4 answer of avahi-daemon.
#pragma once

#include <chrono>
#include <string>

// avahi-resolve's output line ("name\taddress") for the name, asked again
// until it has one or `within` of real time has passed (asked at least
// once); empty when none came.
std::string AvahiResolveName(const std::string &name, std::chrono::seconds within);
