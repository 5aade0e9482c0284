/*
 * Maps a locale id to a help folder code and puts such a code into a help path, using string work
 * only, with no shared state.
 */
#include "utility/startup/help_language.h"

namespace {

constexpr LCID kLangChinese = 0x04;
constexpr LCID kLangNorwegian = 0x14;
constexpr LCID kLangPortuguese = 0x16;
constexpr LCID kSubLangChineseSimplified = 2;
constexpr LCID kSubLangPortugueseBrazil = 1;

}  // namespace

CString HelpLanguageCode(LCID locale, const CString &isoName) {
  // The low ten bits are the primary language, the next six the sub-language: 0x0416 gives 0x16
  // and 1, so isoName stays bare.
  LCID primary = locale & 0x3FF;
  LCID sub = (locale >> 10) & 0x3F;
  switch (primary) {
    case kLangChinese:
      return isoName + (sub == kSubLangChineseSimplified ? u"_CN" : u"_TW");
    case kLangNorwegian:
      return CString(u"nb");
    case kLangPortuguese:
      return sub == kSubLangPortugueseBrazil ? isoName : isoName + u"_PT";
    default:
      return isoName;
  }
}

bool LocalizeHelpPath(const CString &helpFile, const CString &code, CString *out) {
  int end = helpFile.Find(u".lproj");
  if (end < 0) return false;
  int start = 0;
  // In "/help/en.lproj/a.html" end is 8 and start becomes 6, so only "en" is replaced; without a
  // separator start stays 0.
  for (int i = end - 1; i >= 0; --i) {
    if (helpFile[i] == u'/' || helpFile[i] == u'\\') {
      start = i + 1;
      break;
    }
  }
  *out = helpFile.Left(start) + code + helpFile.Mid(end);
  return true;
}
