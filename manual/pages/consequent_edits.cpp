/*
 * Finds out what a choice wrote by comparing the session's edits before and after it. BeforeChoice
 * takes the snapshot, AfterChoice records the differences, and TakeBack undoes the recorded ones,
 * so the calls must enclose the choice's writes in that order.
 */
#include "manual/pages/consequent_edits.h"

#include <vector>

#include "core/kv/kv.h"
#include "station/handle/base_station_handle.h"
#include "station/session/base_station_config_win.h"

namespace {

// The session's edits (code -> value); an empty dictionary without any.
KVTypeRef CopyEdits(BaseStationConfigWin *session) {
  // The caller owns the result on both paths.
  KVTypeRef edits = nullptr;
  if (session && BaseStationHandle_CopyChanges(session->GetHandle(), &edits) == 0 && edits) return edits;
  return KVDictionaryCreateStandard();
}

// The values are borrowed from the dictionary, which must outlive the map.
std::map<std::string, KVTypeRef> Entries(KVTypeRef edits) {
  std::map<std::string, KVTypeRef> entries;
  const int32_t count = edits ? KVDictionaryGetCount(edits) : 0;
  if (count <= 0) return entries;
  std::vector<KVTypeRef> keys(static_cast<size_t>(count));
  std::vector<KVTypeRef> values(keys.size());
  KVDictionaryGetKeysAndValues(edits, keys.data(), values.data());
  for (size_t i = 0; i < keys.size(); ++i) {
    if (const char *code = KVStringGetCStringPtr(keys[i], kKVStringEncodingUTF8)) entries[code] = values[i];
  }
  return entries;
}

KVTypeRef Find(const std::map<std::string, KVTypeRef> &entries, const std::string &code) {
  auto found = entries.find(code);
  return found == entries.end() ? nullptr : found->second;
}

bool Same(KVTypeRef a, KVTypeRef b) { return a == b || (a && b && KVEqual(a, b)); }

}  // namespace

void ConsequentEdits::BeforeChoice(BaseStationConfigWin *session, bool fromStationsOwn) {
  if (!active_ && !fromStationsOwn) return;
  step_.reset(CopyEdits(session));
  if (!fromStationsOwn) return;
  // A separate copy is needed because the next choice replaces step_.
  userEdits_.reset(KVCreateDeepCopy(nullptr, step_.get()));
  made_.clear();
  active_ = true;
}

void ConsequentEdits::AfterChoice(BaseStationConfigWin *session) {
  if (!active_) return;
  KVOwned now(CopyEdits(session));
  const auto before = Entries(step_.get());
  const auto after = Entries(now.get());
  // Codes from both sides are compared, so an edit the choice dropped is noticed too: from {A:1}
  // to {B:3}, A is recorded as null and B as 3.
  std::map<std::string, KVTypeRef> codes = before;
  codes.insert(after.begin(), after.end());
  for (const auto &[code, unused] : codes) {
    KVTypeRef left = Find(after, code);
    if (Same(Find(before, code), left)) continue;
    // try_emplace would keep the entry of an earlier choice, so that one is erased first.
    made_.erase(code);
    made_.try_emplace(code, left ? KVRetain(left) : nullptr);
  }
}

void ConsequentEdits::TakeBack(BaseStationConfigWin *session) {
  if (!active_ || !session) return;
  KVOwned now(CopyEdits(session));
  const auto current = Entries(now.get());
  const auto user = Entries(userEdits_.get());
  for (const auto &[code, left] : made_) {
    // A value changed since the choice no longer matches and stays as it is.
    if (!Same(Find(current, code), left.get())) continue;
    session->SetValueAtPath(code.c_str(), Find(user, code));
  }
  Forget();
}

void ConsequentEdits::Forget() {
  made_.clear();
  userEdits_.reset();
  step_.reset();
  active_ = false;
}
