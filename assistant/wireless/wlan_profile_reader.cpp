/*
 * Turns a WLAN profile document into a small dictionary with its security mode and, for TKIP and
 * AES, its 802.1X setting. Expat drives three callbacks that share one Reading: Start and End
 * track depth and hand finished element text to TakeText, while Characters collects it.
 * WLANReadProfileAnswer bounds the size, runs the parser, and then judges the root and the parse
 * result before it maps the cipher to a mode.
 */
#include "assistant/wireless/wlan_profile_reader.h"

#include <expat.h>

#include <cstring>

#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"

using four_char_codes::C;

namespace {

enum class Cipher { kNone, kWEP, kTKIP, kAES };

struct Reading {
  XML_Parser parser = nullptr;
  int depth = 0;
  bool rootSeen = false;
  bool rootIsProfile = false;
  bool rootHasChildren = false;
  bool tooDeep = false;
  std::string element;  // the innermost open element
  std::string text;     // its text so far
  bool encrypted = false;
  Cipher cipher = Cipher::kNone;
  bool oneX = false;
};

// An element's text is complete when its first child opens or it closes.
void TakeText(Reading *reading) {
  // Elements are matched by name wherever they stand. A later encryption element replaces an
  // earlier one, while oneX stays true once seen.
  if (reading->element == "encryption") {
    if (reading->text == "none") {
      reading->encrypted = false;
    } else if (reading->text == "WEP" || reading->text == "TKIP" || reading->text == "AES") {
      reading->encrypted = true;
      reading->cipher = reading->text == "WEP" ? Cipher::kWEP : reading->text == "TKIP" ? Cipher::kTKIP : Cipher::kAES;
    }
  } else if (reading->element == "useOneX" && reading->text == "true") {
    reading->oneX = true;
  }
  reading->element.clear();
  reading->text.clear();
}

void XMLCALL Start(void *data, const XML_Char *name, const XML_Char **) {
  auto *reading = static_cast<Reading *>(data);
  TakeText(reading);
  if (++reading->depth > kWLANProfileMaxDepth) {
    reading->tooDeep = true;
    // XML_FALSE ends parsing for good, so XML_Parse reports an error as well.
    XML_StopParser(reading->parser, XML_FALSE);
    return;
  }
  if (reading->depth == 1) {
    reading->rootSeen = true;
    reading->rootIsProfile = strcmp(name, "WLANProfile") == 0;
  } else if (reading->depth == 2) {
    reading->rootHasChildren = true;
  }
  reading->element = name;
}

void XMLCALL End(void *data, const XML_Char *) {
  auto *reading = static_cast<Reading *>(data);
  // Closing clears element, so text that follows a child inside its parent is ignored.
  TakeText(reading);
  --reading->depth;
}

// Expat may deliver one run of text in several pieces, hence the append.
void XMLCALL Characters(void *data, const XML_Char *text, int length) {
  auto *reading = static_cast<Reading *>(data);
  if (!reading->element.empty()) reading->text.append(text, static_cast<size_t>(length));
}

bool IsBlank(const std::string &xml) {
  return xml.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

int32_t WLANReadProfileAnswer(const std::string &xml, KVTypeRef *answer) {
  if (IsBlank(xml)) return kNotFoundErr;
  if (xml.size() > kWLANProfileMaxBytes) return kMalformedErr;
  Reading reading;
  // The given encoding overrides the one the document declares, as FindProfile has already
  // converted the text to UTF-8.
  reading.parser = XML_ParserCreate("UTF-8");
  if (reading.parser == nullptr) return kNoMemoryErr;
  XML_SetUserData(reading.parser, &reading);
  XML_SetElementHandler(reading.parser, Start, End);
  XML_SetCharacterDataHandler(reading.parser, Characters);
  // The size limit above keeps the cast to int in range.
  bool parsed = XML_Parse(reading.parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(reading.parser);
  // A document without any element has no root either.
  if (!reading.rootSeen || !reading.rootIsProfile) return kNameErr;
  // Checked after the root, so a broken document with a foreign root gives kNameErr.
  if (!parsed || reading.tooDeep || !reading.rootHasChildren) return kMalformedErr;

  int mode = 0;
  bool withOneX = false;
  // cipher may still hold an earlier element's value after a later "none", so encrypted decides.
  if (reading.encrypted) {
    switch (reading.cipher) {
      case Cipher::kWEP: mode = 2; break;
      case Cipher::kTKIP: mode = 3; withOneX = true; break;
      case Cipher::kAES: mode = 4; withOneX = true; break;
      case Cipher::kNone: break;
    }
  }
  if (withOneX) return KVCreateFormatted(nullptr, answer, "{%kC=%i%kC=%b}", C("raWM"), mode, C("raEA"), reading.oneX);
  return KVCreateFormatted(nullptr, answer, "{%kC=%i}", C("raWM"), mode);
}
