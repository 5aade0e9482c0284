// The resources linked into the program: one set, built by scripts/res-compile.py
// from resources/ into a generated source of the wd_resources library. The
// loader (res_loader.cpp) answers every lookup from it. Read-only after its
// first use; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/res/res.h"

namespace res {

// A resource found by type and name: each is either a text or an integer id
// (the text is empty when the id is used).
struct LinkedResource {
  std::u16string typeName;
  uint16_t typeId = 0;
  std::u16string name;
  uint16_t nameId = 0;
  const uint8_t *bytes = nullptr;
  size_t size = 0;
};

// A PNG of icon `id` drawn at `size` x `size` pixels.
struct LinkedIcon {
  uint32_t id = 0;
  int32_t size = 0;
  const uint8_t *bytes = nullptr;
  size_t length = 0;
};

struct LinkedAcceleratorTable {
  uint32_t id = 0;
  std::vector<Accelerator> keys;
};

struct LinkedResourceSet {
  std::vector<LinkedResource> resources;
  std::vector<LinkedIcon> icons;
  std::vector<std::pair<uint16_t, std::u16string>> strings;  // sorted by id
  std::vector<DialogTemplate> dialogs;                       // sorted by id
  std::vector<MenuTemplate> menus;                           // sorted by id
  std::vector<LinkedAcceleratorTable> accelerators;          // sorted by id
  VersionInfo version;
};

// Defined by the generated source.
const LinkedResourceSet &LinkedResources();

}  // namespace res
