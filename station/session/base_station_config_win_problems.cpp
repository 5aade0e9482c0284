// The session's cached problem list (from the status bsSS) and the station's
// list of ignored problems (syIg). GUI thread.
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "station/session/base_station_config_win.h"
#include "station/validation/problem_lists.h"
#include "station/common/station_errors.h"

using four_char_codes::C;

namespace {

// The "problems" array of a dictionary, or null.
KVTypeRef ProblemsOf(KVTypeRef dictionary) {
  if (!KVIsDictionary(dictionary)) return nullptr;
  KVTypeRef list = KVDictionaryGetValue(dictionary, KVSTR("problems"));
  return KVIsArray(list) ? list : nullptr;
}

}  // namespace

int32_t BaseStationConfigWin::GetProblemCount() { return problems_ != nullptr ? KVArrayGetCount(problems_) : 0; }

bool BaseStationConfigWin::HasProblem(uint32_t code) { return Settings_FindProblem(problems_, code) >= 0; }

int32_t BaseStationConfigWin::UpdateProblemsFromStatus(KVTypeRef *outProblems) {
  if (outProblems != nullptr) *outProblems = problems_;
  // A station without a readable status has no problems.
  KVArrayRemoveAllValues(problems_);
  KVTypeRef status = GetValue(C("bsSS"), kModeCurrent);
  if (status == nullptr) return handle_ == nullptr ? kBadArgumentErr : kAbsentErr;
  KVTypeRef list = ProblemsOf(status);
  for (int32_t i = 0; list != nullptr && i < KVArrayGetCount(list); ++i) {
    KVTypeRef copy = nullptr;
    int32_t err = KVLCreateDeepCopy(KVArrayGetValueAtIndex(list, i), &copy);
    if (err == 0) err = KVArrayAppendValue(problems_, copy);
    if (copy != nullptr) KVRelease(copy);
    if (err != 0) return err;
  }
  return 0;
}

int32_t BaseStationConfigWin::SetProblemIgnored(uint32_t code, bool ignore) {
  // A station without its own list reads as the empty default dictionary.
  KVTypeRef ignored = GetValue(C("syIg"), kModeCurrent);
  if (ProblemsOf(ignored) == nullptr) return kNotFoundErr;
  KVTypeRef copy = nullptr;
  if (KVLCreateDeepCopy(ignored, &copy) != 0) return kNoMemoryErr;
  KVTypeRef list = ProblemsOf(copy);
  int32_t err = list != nullptr ? 0 : kNotFoundErr;
  if (err == 0) err = ignore ? Settings_AddProblem(list, code) : Settings_RemoveProblem(list, code);
  if (err == 0) err = SetValue(C("syIg"), copy, kModeCurrent);
  KVRelease(copy);
  return err;
}

bool BaseStationConfigWin::IsProblemIgnored(uint32_t code) {
  return Settings_FindProblem(ProblemsOf(GetValue(C("syIg"), kModeCurrent)), code) >= 0;
}
