/*
 * Keeps a list of problem codes without duplicates and builds the key for a problem's text. Adding
 * and removing both go through Settings_FindProblem, so they agree on what counts as present.
 */
#include "station/validation/problem_lists.h"

#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "station/model/key_paths.h"
#include "station/common/station_errors.h"

namespace {

using four_char_codes::C;

bool IsGenericProblem(uint32_t code) {
  // The eight codes differ only in their last character, so a plain range comparison covers
  // exactly gErA to gErH.
  return code >= C("gErA") && code <= C("gErH");
}

}  // namespace

int32_t Settings_FindProblem(KVTypeRef problems, uint32_t code) {
  if (problems == nullptr) return -1;
  int32_t count = KVArrayGetCount(problems);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t entryCode = 0;
    if (KVExtractFormatted(KVArrayGetValueAtIndex(problems, i), &entryCode, "code:code") != 0) return -1;
    if (entryCode == code) return i;
  }
  return -1;
}

int32_t Settings_AddProblem(KVTypeRef problems, uint32_t code) {
  if (problems == nullptr || code == 0) return kBadArgumentErr;
  if (Settings_FindProblem(problems, code) >= 0) return 0;
  // Kinds the station reports as numbers are kept as numbers: text cannot
  // hold their bytes.
  if (!IsPrintableFourCharCode(code)) {
    return KVAppendFormatted(nullptr, problems, "{code=%i}", static_cast<int32_t>(code));
  }
  return KVAppendFormatted(nullptr, problems, "{code=%C}", code);
}

int32_t Settings_RemoveProblem(KVTypeRef problems, uint32_t code) {
  if (problems == nullptr || code == 0) return kBadArgumentErr;
  int32_t index = Settings_FindProblem(problems, code);
  // Removing one entry is enough because Settings_AddProblem does not append a code it finds. A
  // code that is not found counts as success.
  return index < 0 ? 0 : KVArrayRemoveValueAtIndex(problems, index);
}

KVTypeRef Catalog_ProblemTextKey(const ProblemRecord &problem) {
  std::string key = PropertyCodeToString(problem.propertyCode) + ".";
  if (IsGenericProblem(problem.problemCode)) {
    // The low byte is the code's last character: gErC ends in 0x43, so "C" is added after the dot.
    key += static_cast<char>(problem.problemCode & 0xFF);
  } else {
    key += PropertyCodeToString(problem.problemCode);
  }
  KVTypeRef text = KVStringCreateMutable(nullptr);
  if (text != nullptr && KVStringAppendCString(text, key.c_str(), kKVStringEncodingUTF8) != 0) {
    // The half-built string is released here, because the caller receives null and could not
    // release it.
    KVRelease(text);
    return nullptr;
  }
  return text;
}
