/*
 * Takes a copy of the session's changes at construction and later writes it back over what the
 * session then holds. Restore walks the present changes and then the kept ones, so a code found in
 * either is reset.
 */
#include "assistant/pages/kept_edits.h"

#include <vector>

#include "core/kv/kv.h"
#include "station/handle/base_station_handle.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"

namespace {

std::vector<KVTypeRef> KeysOf(KVTypeRef dictionary) {
  const int32_t count = dictionary ? KVDictionaryGetCount(dictionary) : 0;
  std::vector<KVTypeRef> keys(static_cast<size_t>(count > 0 ? count : 0));
  if (!keys.empty()) KVDictionaryGetKeysAndValues(dictionary, keys.data(), nullptr);
  return keys;
}

}  // namespace

KeptEdits::KeptEdits(BaseStationConfigWin *session) : session_(session) {
  BaseStationHandle_CopyChanges(session->GetHandle(), kept_.out());
}

bool KeptEdits::Restore() {
  KVOwned now;
  if (BaseStationHandle_CopyChanges(session_->GetHandle(), now.out()) != 0) return false;
  for (KVTypeRef edits : {now.get(), kept_.get()}) {
    // With syNm = A kept and syNm = B, auNN = C now, the first pass sets syNm to A and auNN to
    // null; the second pass reaches codes whose edit has since gone.
    for (KVTypeRef key : KeysOf(edits)) {
      const KVTypeRef earlier = kept_.get() ? KVDictionaryGetValue(kept_.get(), key) : nullptr;
      session_->SetValue(KeyPathGetCode(key), earlier, kModeChanged);
    }
  }
  return false;
}
