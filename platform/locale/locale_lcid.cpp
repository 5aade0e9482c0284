/*
 * Turns the POSIX locale variables into a Windows LCID, and an LCID back into a two-letter
 * language name, through one shared language table. GetLocaleInfoW resolves LOCALE_USER_DEFAULT
 * from the environment on each call, so no result is cached here. The two directions must agree on
 * the sub-language numbers of Norwegian.
 */
#include "platform/locale/locale_lcid.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr LCID kEnglishUS = MAKELCID(0x09, 1);

struct Language {
  const char *iso;   // as POSIX names it
  uint32_t primary;
  const char *territories[4];  // sub-language n is territories[n - 1]
};

// Norwegian is one primary language with two written forms as sub-languages.
constexpr Language kLanguages[] = {
    {"da", 0x06, {"DK"}},          {"de", 0x07, {"DE", "CH", "AT"}}, {"en", 0x09, {"US", "GB", "AU", "CA"}},
    {"es", 0x0A, {"ES", "MX"}},    {"fi", 0x0B, {"FI"}},             {"fr", 0x0C, {"FR", "BE", "CA", "CH"}},
    {"it", 0x10, {"IT", "CH"}},    {"ja", 0x11, {"JP"}},             {"ko", 0x12, {"KR"}},
    {"nl", 0x13, {"NL", "BE"}},    {"nb", 0x14, {"NO"}},             {"no", 0x14, {"NO"}},
    {"nn", 0x14, {nullptr, "NO"}}, {"pt", 0x16, {"BR", "PT"}},       {"sv", 0x1D, {"SE", "FI"}},
    {"zh", 0x04, {"TW", "CN", "HK", "SG"}},
};

const char *LocaleVariable() {
  // An empty variable counts as unset, so the search goes on to the next name.
  for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char *value = std::getenv(name);
    if (value && *value) return value;
  }
  return "";
}

const char *IsoName(LCID locale) {
  uint32_t primary = locale & 0x3FF;
  uint32_t sub = (locale >> 10) & 0x3F;
  // nb, no and nn share primary 0x14, so the search below would answer nb for nn too; the
  // sub-language decides instead.
  if (primary == 0x14) return sub == 2 ? "nn" : "nb";
  for (const Language &language : kLanguages) {
    if (language.primary == primary) return language.iso;
  }
  return nullptr;
}

}  // namespace

LCID LCIDFromLocaleName(const char *name) {
  std::string text(name ? name : "");
  // Codeset and modifier are cut first: de_AT.UTF-8 leaves de and AT, which gives sub-language 3.
  text = text.substr(0, text.find_first_of(".@"));
  std::string iso = text.substr(0, text.find('_'));
  std::string territory = text.find('_') == std::string::npos ? "" : text.substr(text.find('_') + 1);
  for (const Language &language : kLanguages) {
    if (iso != language.iso) continue;
    uint32_t sub = 0;
    for (uint32_t i = 0; i < 4 && sub == 0; ++i) {
      if (language.territories[i] && territory == language.territories[i]) sub = i + 1;
    }
    // Without a known territory the language's first one stands for it.
    for (uint32_t i = 0; i < 4 && sub == 0; ++i) {
      // Skipping the null slot gives a plain nn sub-language 2, which IsoName needs to answer nn.
      if (language.territories[i]) sub = i + 1;
    }
    return MAKELCID(language.primary, sub);
  }
  // C, POSIX, an empty name and unlisted languages end here.
  return kEnglishUS;
}

LCID GetUserDefaultLCID() { return LCIDFromLocaleName(LocaleVariable()); }

int GetLocaleInfoW(LCID locale, uint32_t type, WCHAR *buffer, int size) {
  if (locale == LOCALE_USER_DEFAULT) locale = GetUserDefaultLCID();
  const char *iso = type == LOCALE_SISO639LANGNAME ? IsoName(locale) : nullptr;
  if (!iso || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The length counts the NUL, so a two-letter name needs size 3; a smaller buffer is left
  // untouched.
  int length = static_cast<int>(std::strlen(iso)) + 1;
  if (size < length) {
    SetLastError(ERROR_MORE_DATA);
    return 0;
  }
  for (int i = 0; i < length; ++i) buffer[i] = static_cast<WCHAR>(iso[i]);
  return length;
}
