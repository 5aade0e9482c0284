// One record of a packed table and its dictionary form: the MAC entries of
// acTa and wdLs, the port mappings of pmTa, the USB printers of prnR. The
// dictionaries are what pages edit. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kv/kv_object.h"

inline constexpr size_t kMACDescriptionLength = 20;
inline constexpr size_t kPrinterRecordSize = 720;
inline constexpr size_t kPrinterNameSize = 64;
inline constexpr size_t kPrinterUniqueIdSize = 128;

// Port mapping in host order.
struct PortMapRecord {
  uint32_t privateAddress;
  uint16_t privatePort;
  uint16_t publicPort;
};

// "Description" := the text cut to 20 bytes on a character boundary, then
// "PeerMAC" := the MAC as text. True when both were set.
bool Settings_MakeMACEntry(const uint8_t mac[6], const char *description, KVTypeRef dictionary);
// The MAC of "PeerMAC" (at most 31 characters) and the "Description" cut on a
// character boundary to fit size bytes with its NUL. The buffer is cleared
// first. True when "PeerMAC" parses.
bool Settings_GetMACEntry(KVTypeRef dictionary, uint8_t mac[6], char *description, size_t size);

// "PORT_MAP_PRIV_IP" (dotted text), "PORT_MAP_PRIV_PORT" and
// "PORT_MAP_PUB_PORT" ("%d" texts). True when all three were set.
bool Settings_PortMapRecordToRow(const PortMapRecord &record, KVTypeRef dictionary);
// True when "PORT_MAP_PRIV_IP" parses; a port is read only when its text is
// present and not empty, else the record keeps its port.
bool Settings_RowToPortMapRecord(KVTypeRef dictionary, PortMapRecord *record);

// "USB_PRINTER_NAME", "USB_PRINTER_UNIQUEID", "USB_PRINTER_MAKE_MODEL" (make,
// a blank, model), "USB_PRINTER_ENTRY" (the record as data),
// "USB_PRINTER_PLUGGED_IN". True when all five were set.
bool Settings_PrinterRecordToDictionary(const uint8_t record[kPrinterRecordSize], KVTypeRef dictionary);
// The record of "USB_PRINTER_ENTRY" (exactly 720 bytes) with the name and the
// unique id written over it; false when the entry has another size or either
// text with its NUL does not fit its field (64 and 128 bytes).
bool Settings_DictionaryToPrinterRecord(KVTypeRef dictionary, uint8_t record[kPrinterRecordSize]);
