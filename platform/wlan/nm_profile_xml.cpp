// Profile documents: read with GLib's markup parser, written as one line.
#include <cctype>
#include <cstring>
#include <map>
#include <vector>

#include "platform/wlan/nm_settings.h"
#include "platform/wlan/wlan.h"

namespace {

// Texts of the elements by their path from the root ("WLANProfile/name").
struct Reading {
  // Open elements from the root down; empty outside the root element.
  std::vector<std::string> path;
  std::map<std::string, std::string> texts;
  // Stays set after the root closes, which is how a second root element is recognised.
  bool rootSeen = false;
};

// Drops a namespace prefix, so "w:name" and "name" are the same element; the namespace itself is
// not compared.
std::string LocalName(const char *name) {
  const char *colon = strrchr(name, ':');
  return colon != nullptr ? colon + 1 : name;
}

std::string Joined(const std::vector<std::string> &path) {
  std::string joined;
  for (const std::string &part : path) joined += (joined.empty() ? "" : "/") + part;
  return joined;
}

// Setting error makes the GLib parser stop and report failure, so NM_ParseProfileXML refuses the
// document. Only the root is checked by name; unknown elements below it are collected and simply
// never looked up.
void StartElement(GMarkupParseContext *, const char *name, const char **, const char **, void *data,
                  GError **error) {
  auto *reading = static_cast<Reading *>(data);
  std::string local = LocalName(name);
  if (reading->path.empty()) {
    if (reading->rootSeen || local != "WLANProfile") {
      g_set_error_literal(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT, "not a profile");
      return;
    }
    reading->rootSeen = true;
  }
  reading->path.push_back(local);
}

// The parser checks that tags match and calls this only for an element that StartElement accepted,
// so path is not empty here.
void EndElement(GMarkupParseContext *, const char *, void *data, GError **) {
  static_cast<Reading *>(data)->path.pop_back();
}

void Text(GMarkupParseContext *, const char *text, gsize length, void *data, GError **) {
  auto *reading = static_cast<Reading *>(data);
  // Appends because the parser may deliver one element's text in several pieces. Elements repeated
  // at the same path therefore run together: two names "A" and "B" read as "AB".
  if (!reading->path.empty()) reading->texts[Joined(reading->path)].append(text, length);
}

// A missing element and one holding only white space both give an empty string, so callers cannot
// tell them apart.
std::string TextAt(const Reading &reading, const char *path) {
  auto found = reading.texts.find(path);
  if (found == reading.texts.end()) return std::string();
  const std::string &text = found->second;
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  // For "  ab " first is 2 and the last kept position is 3, so 3 - 2 + 1 = 2 characters are taken.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "486f" becomes the two bytes 0x48 0x6f. On false, bytes may already hold the pairs before the
// bad one, so the caller must discard it.
bool HexBytes(const std::string &hex, std::string *bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    // Checked before std::stoi, which would throw on "zz" and would accept a sign or a space as
    // part of a number. The casts keep negative char values out of isxdigit.
    if (!isxdigit(static_cast<unsigned char>(hex[i])) || !isxdigit(static_cast<unsigned char>(hex[i + 1])))
      return false;
    bytes->push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return true;
}

bool AllHex(const std::string &text) {
  for (char c : text) {
    if (!isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// WEP takes 10 or 26 hex digits, or 5 or 13 characters of any kind; the PSK kinds take 64 hex
// digits or 8 to 63 characters. Thus 64 characters that are not all hex are refused. Open and
// enterprise profiles pass with any key, including none.
bool KeyFits(WlanProfileSecurity security, const std::string &key) {
  switch (security) {
    case WlanProfileSecurity::kOpen:
    case WlanProfileSecurity::kWPA2Enterprise: return true;
    case WlanProfileSecurity::kWEP:
      return ((key.size() == 10 || key.size() == 26) && AllHex(key)) || key.size() == 5 || key.size() == 13;
    case WlanProfileSecurity::kWPAPSK:
    case WlanProfileSecurity::kWPA2PSK:
      return (key.size() == 64 && AllHex(key)) || (key.size() >= 8 && key.size() <= 63);
  }
  return false;
}

// Accepts only the exact combinations in the table, case included; "WPA2" with "AES" but without
// useOneX is refused. Missing elements arrive as empty strings and match no row. security is
// written only on success.
bool Security(const std::string &authentication, const std::string &encryption, bool oneX,
              WlanProfileSecurity *security) {
  struct Kind {
    const char *authentication;
    const char *encryption;
    bool oneX;
    WlanProfileSecurity security;
  };
  static constexpr Kind kKinds[] = {
      {"open", "none", false, WlanProfileSecurity::kOpen},
      {"open", "WEP", false, WlanProfileSecurity::kWEP},
      {"shared", "WEP", false, WlanProfileSecurity::kWEP},
      {"WPAPSK", "TKIP", false, WlanProfileSecurity::kWPAPSK},
      {"WPA2PSK", "AES", false, WlanProfileSecurity::kWPA2PSK},
      {"WPA2", "AES", true, WlanProfileSecurity::kWPA2Enterprise},
  };
  for (const Kind &kind : kKinds) {
    if (authentication == kind.authentication && encryption == kind.encryption && oneX == kind.oneX) {
      *security = kind.security;
      return true;
    }
  }
  return false;
}

std::string Escaped(const std::string &text) {
  gchar *escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
  std::string result(escaped);
  g_free(escaped);
  return result;
}

// Only an SSID of non-zero ASCII bytes is written as a name. Anything else goes out as hex so that
// its exact bytes survive: the UTF-8 bytes of "é" become "c3a9".
std::string SSIDElement(const std::string &ssid) {
  bool plain = g_utf8_validate(ssid.data(), static_cast<gssize>(ssid.size()), nullptr);
  for (char c : ssid) plain = plain && static_cast<unsigned char>(c) < 0x80 && c != 0;
  if (plain) return "<name>" + Escaped(ssid) + "</name>";
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (char c : ssid) {
    // Without the casts a negative char would give a negative index into kDigits.
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return "<hex>" + hex + "</hex>";
}

// Together with EncryptionText this must give a pair that Security has a row for, or the written
// profile could not be read back. Both WEP rows share one enum value, so a profile read as "open"
// with WEP is written as "shared".
const char *AuthenticationText(WlanProfileSecurity security) {
  switch (security) {
    case WlanProfileSecurity::kOpen: return "open";
    case WlanProfileSecurity::kWEP: return "shared";
    case WlanProfileSecurity::kWPAPSK: return "WPAPSK";
    case WlanProfileSecurity::kWPA2PSK: return "WPA2PSK";
    case WlanProfileSecurity::kWPA2Enterprise: return "WPA2";
  }
  return "open";
}

const char *EncryptionText(WlanProfileSecurity security) {
  switch (security) {
    case WlanProfileSecurity::kOpen: return "none";
    case WlanProfileSecurity::kWEP: return "WEP";
    case WlanProfileSecurity::kWPAPSK: return "TKIP";
    case WlanProfileSecurity::kWPA2PSK:
    case WlanProfileSecurity::kWPA2Enterprise: return "AES";
  }
  return "none";
}

}  // namespace

// Collects all texts first and then picks the known paths. The values go into a local description,
// so profile is unchanged whenever this returns false.
bool NM_ParseProfileXML(const std::string &xml, WlanProfileDescription *profile) {
  if (xml.size() > kWlanProfileMaxXMLBytes) return false;
  static const GMarkupParser kParser = {StartElement, EndElement, Text, nullptr, nullptr};
  Reading reading;
  GMarkupParseContext *context = g_markup_parse_context_new(&kParser, G_MARKUP_PREFIX_ERROR_POSITION, &reading,
                                                            nullptr);
  GError *error = nullptr;
  // end_parse runs only if the first step succeeded; it is what detects a document that stops
  // before its elements are closed.
  bool parsed = g_markup_parse_context_parse(context, xml.data(), static_cast<gssize>(xml.size()), &error) &&
                g_markup_parse_context_end_parse(context, &error);
  g_markup_parse_context_free(context);
  if (error != nullptr) g_error_free(error);
  if (!parsed || !reading.rootSeen) return false;

  WlanProfileDescription read;
  read.name = TextAt(reading, "WLANProfile/name");
  std::string hex = TextAt(reading, "WLANProfile/SSIDConfig/SSID/hex");
  // The hex form wins when both are present; a malformed one fails the profile and does not fall
  // back to the name.
  if (!hex.empty()) {
    if (!HexBytes(hex, &read.ssid)) return false;
  } else {
    read.ssid = TextAt(reading, "WLANProfile/SSIDConfig/SSID/name");
  }
  read.hidden = TextAt(reading, "WLANProfile/SSIDConfig/nonBroadcast") == "true";
  // A missing connectionMode counts as automatic, while a missing nonBroadcast counts as not
  // hidden.
  read.autoConnect = TextAt(reading, "WLANProfile/connectionMode") != "manual";
  const char *kAuth = "WLANProfile/MSM/security/authEncryption/";
  bool oneX = TextAt(reading, (std::string(kAuth) + "useOneX").c_str()) == "true";
  if (!Security(TextAt(reading, (std::string(kAuth) + "authentication").c_str()),
                TextAt(reading, (std::string(kAuth) + "encryption").c_str()), oneX, &read.security))
    return false;
  read.key = TextAt(reading, "WLANProfile/MSM/security/sharedKey/keyMaterial");
  if (read.name.empty() || read.ssid.empty() || read.ssid.size() > kDot11SSIDMaxLength ||
      !KeyFits(read.security, read.key))
    return false;
  *profile = read;
  return true;
}

// The key is not written, so the text of a WEP or PSK profile needs a sharedKey added before
// NM_ParseProfileXML accepts it.
std::string NM_ProfileXML(const WlanProfileDescription &profile) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><WLANProfile xmlns=\"";
  xml += kWlanProfileNamespace;
  xml += "\"><name>" + Escaped(profile.name) + "</name><SSIDConfig><SSID>" + SSIDElement(profile.ssid) +
         "</SSID><nonBroadcast>" + (profile.hidden ? "true" : "false") +
         "</nonBroadcast></SSIDConfig><connectionType>ESS</connectionType><connectionMode>" +
         (profile.autoConnect ? "auto" : "manual") +
         "</connectionMode><autoSwitch>true</autoSwitch><MSM><security><authEncryption><authentication>" +
         AuthenticationText(profile.security) + "</authentication><encryption>" + EncryptionText(profile.security) +
         "</encryption><useOneX>" + (profile.security == WlanProfileSecurity::kWPA2Enterprise ? "true" : "false") +
         "</useOneX></authEncryption></security></MSM></WLANProfile>";
  return xml;
}
