// Texts of validation errors and the checks of text fields.
#include <arpa/inet.h>

#include <cstdlib>

#include "app/display/product_names.h"
#include "app/layout/layout_manager.h"
#include "app/layout/layout_names.h"
#include "app/layout/layout_property_paths.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "station/catalog/catalog_lookup.h"
#include "station/common/station_errors.h"
#include "station/session/base_station_config_win.h"
#include "platform/res/res_table_ids.h"

using four_char_codes::C;

namespace {

// "raNm.A": a code, a dot and the letter of a generic text.
constexpr size_t kGenericKeyLength = 6;
// "raNm." before the problem of a longer key.
constexpr size_t kProblemOffset = 5;
// Five characters up to and including the dot, then a problem of at least four.
constexpr size_t kMinProblemKeyLength = 9;
constexpr char kRequiredLetter = 'A';
constexpr char kInvalidLetter = 'E';

// Callers take an empty result to mean that the table has no such text.
std::string Lookup(uint16_t table, const std::string &key) {
  std::string text;
  SharedResourceWrangler::LookupUTF8String(table, key.c_str(), &text);
  return text;
}

bool ParsesAsAddress(const std::string &text) {
  in_addr v4{};
  in6_addr v6{};
  return inet_pton(AF_INET, text.c_str(), &v4) == 1 || inet_pton(AF_INET6, text.c_str(), &v6) == 1;
}

}  // namespace

// Tells whether a key's problem part is the code of another property. It must be exactly four
// characters and have a description text; the text decides, because a four-letter problem can also
// be a plain error name. On false, code is left as it was.
bool WDLayoutManager::ParseErrorKeyProperty(const std::string &key, uint32_t *code) {
  if (key.size() < kMinProblemKeyLength) return false;
  std::string problem = key.substr(kProblemOffset);
  uint32_t problemCode = CodeOfKeyPath(problem);
  if (problem.size() != 4 || problemCode == 0 || Lookup(kProblemsTable, problem + ".description").empty()) {
    return false;
  }
  if (code) *code = problemCode;
  return true;
}

// The key's length selects the form. Six characters take a generic text by their last letter, so
// "raNm.A" reads "gErA" and inserts the label of code. Nine or more carry a problem of their own.
// Other lengths leave the text empty and return kAbsentErr.
int32_t WDLayoutManager::GetValidationErrorText(uint32_t code, const std::string &key, std::string *text,
                                                uint32_t *namedCode) const {
  text->clear();
  if (namedCode) *namedCode = 0;
  if (key.size() == kGenericKeyLength) {
    std::string format = Lookup(kProblemsTable, std::string("gEr") + key.back());
    std::string label = Lookup(kLabelsTable, CodeName(code));
    if (format.empty() || label.empty()) return kAbsentErr;
    *text = FormatLocalized(CString(format.c_str()), CString(label.c_str()).GetString()).ToUtf8();
  } else if (key.size() >= kMinProblemKeyLength) {
    std::string problem = key.substr(kProblemOffset);
    uint32_t problemCode = 0;
    if (ParseErrorKeyProperty(key, &problemCode)) {
      if (namedCode) *namedCode = problemCode;
      *text = Lookup(kProblemsTable, problem + ".description");
    } else if (problem == "rWAT") {
      // The guest network table is consulted only if the first one gave nothing. This text goes
      // through the model name lookup, unlike the others.
      for (uint16_t table : {kProblemsTable, kGuestNetworkTable}) {
        if (text->empty())
          LocalizedStringWithModelNameForKey(ProductId(), table, ("vErr." + problem).c_str(), text);
      }
    } else {
      *text = Lookup(kProblemsTable, "vErr." + problem);
      if (text->empty()) *text = Lookup(kGuestNetworkTable, "vErr." + problem);
    }
  }
  return text->empty() ? kAbsentErr : 0;
}

// kAbsentErr covers a valid setting as well as a failure to get the problem. Success means that a
// key was found, not that it has a text, so callers must still check for empty text.
int32_t WDLayoutManager::GetValidationError(uint32_t code, std::string *text, std::string *key,
                                            uint32_t *namedCode) const {
  if (namedCode) *namedCode = 0;
  KVTypeRef problem = nullptr;
  if (session_ == nullptr || session_->ValidateSetting(code, &problem) || problem == nullptr)
    return kAbsentErr;
  KVOwned owned(problem);
  const char *keyText = nullptr;
  char *toFree = nullptr;
  if (KVStringGetUTF8Text(problem, &keyText, &toFree) != 0 || keyText == nullptr) return kAbsentErr;
  // Copied before the free below, since keyText may point into that buffer.
  std::string problemKey = keyText;
  free(toFree);
  if (key) *key = problemKey;
  std::string shown;
  GetValidationErrorText(code, problemKey, &shown, namedCode);
  if (text) *text = shown;
  return 0;
}

bool WDLayoutManager::GetValidationErrorProperty(uint32_t code, uint32_t *namedCode) const {
  std::string key;
  if (GetValidationError(code, nullptr, &key, nullptr) != 0) return false;
  return ParseErrorKeyProperty(key, namedCode);
}

// Checks what is typed, not what the session holds. Editors without free text pass, and a missing
// control reads as empty and fails as required. An unknown code fails without setting errorText.
bool WDLayoutManager::ValidateTextField(uint32_t code, CString *errorText) {
  const PropertyDescriptor *descriptor = nullptr;
  if (Catalog_GetDescriptor(code, &descriptor) != 0) return false;
  // A DNS server field is a text field of an address.
  if (descriptor->editorKind != EditorKind::TextField && descriptor->editorKind != EditorKind::SecretField &&
      descriptor->editorKind != EditorKind::DNSServerField)
    return true;
  CString typed;
  if (CWnd *field = FindControlForCode(code)) field->GetWindowText(typed);
  // Builds a six-character key such as "raNm.A", which GetValidationErrorText reads as the generic
  // form.
  auto fail = [&](char letter) {
    std::string text;
    GetValidationErrorText(code, CodeName(code) + "." + letter, &text, nullptr);
    if (errorText) *errorText = CString(text.c_str());
    return false;
  };
  // Has to come first: an empty address would otherwise be reported as invalid instead of missing.
  if (typed.IsEmpty()) return fail(kRequiredLetter);
  if (descriptor->editorKind == EditorKind::SecretField)
    return ValidatePasswordPair(code, nullptr, errorText, true);
  bool address =
      descriptor->textFormat == TextFormat::IPv4Address || descriptor->textFormat == TextFormat::IPv6Address;
  if (address && !ParsesAsAddress(typed.ToUtf8())) return fail(kInvalidLetter);
  return true;
}
