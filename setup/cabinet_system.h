// The file layer the cabinet library reads and writes through: a table of
// kCabinetHandleSlots handles, where opening the program's own path gives a
// view of the embedded cabinet's bytes instead of the file, and any other
// path a real file.
//
// A file opened for writing is always a new one: an existing file or link
// of that name makes the open fail (EEXIST, ELOOP).
//
// Slots are searched round-robin: from the slot after the last one opened,
// or from the slot last closed. Handles of the embedded bytes keep a 32-bit
// position: reads stop at the end, writes are swallowed, and seeks are
// clamped into the bytes. One thread at a time; the system lives longer
// than every handle it opened.
#pragma once

#include <mspack.h>

#include <cstddef>
#include <cstdint>

constexpr int kCabinetHandleSlots = 256;

enum CabinetHandleKind { kCabinetHandleFile = 0, kCabinetHandleResource = 1 };

struct CabinetSystem;

// What the library's `struct mspack_file *` points to.
struct CabinetHandle {
  CabinetSystem *owner;
  int slot;
  CabinetHandleKind kind;
  int fd;                // kCabinetHandleFile
  const uint8_t *bytes;  // kCabinetHandleResource
  uint32_t size;
  uint32_t position;
};

struct CabinetSystem {
  mspack_system base;  // first, so that the library's pointer is ours
  const char *ownPath;   // opening exactly this path gives the embedded bytes
  const uint8_t *cabinet;  // null: the program carries no cabinet
  uint32_t cabinetSize;
  CabinetHandle *slots[kCabinetHandleSlots];
  int nextSlot;
  int openError;  // errno of the last file that could not be opened
};

// A system over the cabinet's bytes (null when there is none); `ownPath` and
// the bytes outlive it. False when the bytes are too large for 32-bit
// positions.
bool CabinetSystemInit(CabinetSystem *system, const char *ownPath, const uint8_t *cabinet, size_t size);

// Handles still open, for checks after the library is done.
int CabinetSystemOpenHandles(const CabinetSystem *system);
