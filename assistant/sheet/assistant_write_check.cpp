// The check before Writ: the edits the write would carry, each by the
// station's own validator; a refusal goes back to the page of the setting.
#include "assistant/sheet/assistant_write_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/layout/layout_manager.h"
#include "assistant/pages/station_setting_check.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

// The radios' settings are written as one change of this list.
constexpr uint32_t kRadioListCode = C("WiFi");

bool Contains(const std::vector<uint32_t> &codes, uint32_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Whether the write carries an edit of the code: a value other than the
// station's, at some radio's path for a radio setting.
bool Edited(BaseStationConfigWin *session, uint32_t code, const std::vector<uint32_t> &written) {
  if (!BaseStationHandle_IsRadioProperty(code)) return Contains(written, code);
  if (!Contains(written, kRadioListCode)) return false;
  const int32_t radios = BaseStationHandle_GetRadioCount(session->GetHandle());
  for (int32_t radio = 0; radio < radios; ++radio) {
    const std::string path = MakeRadioKeyPath(radio, code);
    // A computed value is replaced by the next reading of its path: keep ours.
    KVTypeRef now = session->GetValueAtPath(path.c_str());
    KVOwned keptNow(now ? KVRetain(now) : nullptr);
    KVTypeRef station = session->GetValueAtPath(path.c_str(), kModeDevice);
    if (now != station && (!now || !station || !KVEqual(now, station))) return true;
  }
  return false;
}

// Whether the code's validator refuses its value. A problem with a
// description of its own (an open network, no DNS server) is one the user
// may keep, and the problem pages ask about it.
bool Refused(BaseStationConfigWin *session, uint32_t code) {
  KVTypeRef problem = nullptr;
  if (session->ValidateSetting(code, &problem)) return false;
  KVOwned owned(problem);
  const char *key = problem ? KVStringGetCStringPtr(problem, kKVStringEncodingUTF8) : nullptr;
  return key && !WDLayoutManager::ParseErrorKeyProperty(key, nullptr);
}

// The first edited setting of the write, in the catalogue's order, that its
// validator refuses; 0 when there is none.
uint32_t FirstRefusedSetting(BaseStationConfigWin *session) {
  BaseStation *station = BaseStationHandle_GetBaseStation(session->GetHandle());
  if (!station) return 0;
  const std::vector<uint32_t> written = station->ListChangedCodes();
  for (uint32_t code : kCatalogIterationOrder) {
    if (Edited(session, code, written) && Refused(session, code)) return code;
  }
  return 0;
}

}  // namespace

bool RefusedBeforeWrite(WendockAssistant &assistant) {
  BaseStationConfigWin *session = assistant.session;
  if (!session) return false;
  const uint32_t code = FirstRefusedSetting(session);
  if (code == 0) return false;
  // The latest page where the setting can be changed owns it.
  AssistantConfigPage *owner = nullptr;
  for (AssistantConfigPage *page : assistant.history) {
    CWnd *control = page->layout.FindControlForCode(code);
    if (control && !dynamic_cast<CStatic *>(control)) owner = page;
  }
  while (owner && assistant.ActiveAssistantPage() != owner && assistant.GetActiveIndex() > 0) {
    assistant.OnGoBack(0, 0);
  }
  AssistantConfigPage *shown = assistant.ActiveAssistantPage();
  if (!shown) return true;
  assistant.currentId = shown->pageId();
  CheckStoredSetting(shown->layout, code);
  if (CWnd *field = shown->layout.FindControlForCode(code)) field->SetFocus();
  return true;
}
