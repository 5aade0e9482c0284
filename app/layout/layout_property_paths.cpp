/*
 * Translates between a control's key path, the four-character code ending that path and the window
 * id, so that the channel popups of two radios get different ids and still lead back to one code.
 */
#include "app/layout/layout_property_paths.h"

#include "app/layout/layout_names.h"
#include "core/base/four_char_code.h"

using four_char_codes::C;

uint32_t CodeOfKeyPath(const std::string &keyPath) {
  size_t dot = keyPath.rfind('.');
  std::string last = dot == std::string::npos ? keyPath : keyPath.substr(dot + 1);
  if (last.size() != 4) return 0;
  // The first character lands in the top byte. The casts to uint8_t keep a character above 0x7F
  // from sign-extending over the others.
  return (uint32_t{static_cast<uint8_t>(last[0])} << 24) | (uint32_t{static_cast<uint8_t>(last[1])} << 16) |
         (uint32_t{static_cast<uint8_t>(last[2])} << 8) | uint32_t{static_cast<uint8_t>(last[3])};
}

std::string SiblingKeyPath(const std::string &keyPath, uint32_t code) {
  size_t dot = keyPath.rfind('.');
  return (dot == std::string::npos ? std::string() : keyPath.substr(0, dot + 1)) + CodeName(code);
}

uint32_t WindowIdForKeyPath(const std::string &keyPath, uint32_t code) {
  if (code != C("bsRC")) return code;
  if (keyPath.find("radios.[0].") != std::string::npos) return C("bsR0");
  if (keyPath.find("radios.[1].") != std::string::npos) return C("bsR1");
  return code;
}

uint32_t CodeOfWindowId(uint32_t id) {
  return id == C("bsR0") || id == C("bsR1") ? C("bsRC") : id;
}
