// Predicates and value sets of the WAN-side validators (internet connection,
// modem, PPPoE, dial-in). Same thread rules as the station; the dial-string
// check is pure.
#pragma once

#include <array>
#include <cstdint>

class BaseStation;

// WAN interfaces (waIn).
inline constexpr int32_t kWANInterfaceModem = 4;
inline constexpr int32_t kWANInterfaceEthernet = 16;

// Ethernet configuration methods (waCV) and their bits.
inline constexpr int32_t kWANConfigDHCPBits = 0x300;  // both bits set: DHCP
inline constexpr int32_t kWANConfigAddressByServer = 0x100;  // DHCP or PPPoE
inline constexpr int32_t kWANConfigManual = 0x400;
inline constexpr int32_t kWANConfigPPPoE = 2304;

// Idle times accepted for moID, pdID and peID, and the connect times of
// pdMC, in seconds.
inline constexpr std::array<int32_t, 9> kValidIdleTimes = {0, 30, 60, 120, 300, 600, 900, 1200, 1800};
inline constexpr std::array<int32_t, 7> kValidDialInTimes = {0, 900, 1800, 3600, 7200, 14400, 28800};

// True when waIn (at the path's level) is 16 and the method of waCV is 2304.
// Read errors give false.
bool Catalog_IsPPPoE(BaseStation &station, const char *keyPath);

// True when bit 0 of hw01 (at the path's level) is clear. A read error gives
// false.
bool Catalog_HasModem(BaseStation &station, const char *keyPath);

// Dial strings hold digits and ( ) * , - . only (kInvalidValueErr otherwise); 256 bytes
// or more give kTooLongErr. An empty text passes. kBadArgumentErr for null.
int32_t Catalog_CheckDialString(const char *text);
