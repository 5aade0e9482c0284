// The tree of one registry hive in memory, and its text form.
//
// Text form, one item a line:
//   wendock-registry 1
//   value <name> <type> <data>      values of the hive's root
//   key <name>\<name>\...           a key by its full path; its values follow
//   value <name> <type> <data>
//   end
// Names are written with every UTF-16 unit outside '!'..'~', and '%', '@' and
// '\', as "%XXXX" (four hex digits); "@" stands for the empty (default) value
// name. Types are sz, expand_sz, binary, dword; data is lower-case hex, "-"
// when empty.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sync/win_base.h"

// Keys nest at most this deep below a hive's root (formatting and freeing a
// tree recurse once per level).
constexpr size_t kRegistryMaxDepth = 512;

struct RegistryValue {
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct RegistryNode {
  std::u16string name;
  std::vector<RegistryValue> values;
  std::vector<std::unique_ptr<RegistryNode>> children;

  // Case-insensitive lookups; null when missing.
  RegistryNode *FindChild(std::u16string_view childName);
  RegistryValue *FindValue(std::u16string_view valueName);
};

// Names compare as Windows compares them: each UTF-16 unit upper-cased.
bool RegistryNamesEqual(std::u16string_view a, std::u16string_view b);

std::string RegistryFormat(const RegistryNode &root);
// False for any text the formatter would not write (the root is then left
// in an unspecified state).
bool RegistryParse(std::string_view text, RegistryNode *root);
