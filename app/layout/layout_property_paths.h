// Key paths of the layout's property controls: "raNm" or
// "WiFi.radios.[1].raNm", whose last component is the property's code.
#pragma once

#include <cstdint>
#include <string>

// The code of the path's last component; 0 when it is not four characters.
uint32_t CodeOfKeyPath(const std::string &keyPath);
// The path with its last component replaced by code's characters.
std::string SiblingKeyPath(const std::string &keyPath, uint32_t code);
// The window id of a property control: the code, except 'bsR0' and 'bsR1'
// for the channel popups of the first and second radio.
uint32_t WindowIdForKeyPath(const std::string &keyPath, uint32_t code);
// The code whose catalogue entry and texts a window id stands for ('bsRC'
// for the channel popups' ids).
uint32_t CodeOfWindowId(uint32_t id);
