// Lookups in the property catalogue by code. The code-to-descriptor map is
// built once per process on first use; after that it is only read, so every
// function here may be called from any thread at any time.
#pragma once

#include <cstdint>

#include "station/catalog/catalog_descriptors.h"

// Builds the map from the table, inserting the records in table order up to
// and including bsDN. Any number of threads may call it at once: the map is
// built by exactly one call, which returns true, and every call returns only
// once the map is complete.
bool Catalog_BuildDescriptorMap();

// Builds the map while the flag that it is built is clear; true when this
// call built it. Every lookup calls it first.
bool Catalog_Initialize();

// 0 and the code's descriptor; kAbsentErr (and null) when the code has none;
// kBadArgumentErr for a null output.
int32_t Catalog_GetDescriptor(uint32_t code, const PropertyDescriptor **descriptor);

// 0 and the descriptor's editor kind; kBadArgumentErr for a zero code or a null
// output, kAbsentErr for an unknown code (the output is then EditorKind::None).
int32_t Catalog_GetEditorKind(uint32_t code, EditorKind *kind);

// The descriptor's editor kind, EditorKind::None for an unknown code.
EditorKind Catalog_EditorKindOf(uint32_t code);

// True when the low byte of the descriptor's flags is set; an unknown code
// counts as writable.
bool Catalog_IsReadOnly(uint32_t code);

// True when the code's descriptor has every bit of the attributes; false for
// an unknown code.
bool Catalog_HasAttributes(uint32_t code, uint32_t attributes);

// The capability the station must list for the property to apply; 0 for none
// or an unknown code.
uint32_t Catalog_GetRequiredCapability(uint32_t code);

// How the layout manager reads and writes a value: its width and form.
enum class ValueKind : int32_t {
  None = 0,
  Byte = 1,  // 8-bit number or boolean
  UInt16 = 2,
  UInt32 = 3,
  IPv4Text = 4,
  CodeList = 5,
  String = 6,
  MACText = 7,
  IPv6Text = 8,
  Dictionary = 9,
  Status = 10,         // bsPS, bsSS
  BooleanObject = 11,  // bsGC, bsGE
  GuestText = 12,      // bsGD, bsGN, bsGP
  GuestSecurity = 13,  // bsGS
  PortMappingTable = 14,
  AccessControlTable = 15,
  WDSPeerTable = 16,
  PrinterTable = 17,
  EventLog = 18,
};

// 0 and the value kind of the code: named codes have kinds of their own,
// the others take the kind of their value type. ValueKind::None and kAbsentErr for
// an unknown code and for raw data or a table without a kind of its own; kBadArgumentErr
// for a null output.
int32_t Catalog_GetValueKind(uint32_t code, ValueKind *kind);
