// The check before Writ: the settings the write would carry, each by the
// station's own validator; a refusal goes back to the page of the setting.
#include "assistant/sheet/assistant_write_check.h"

#include <algorithm>
#include <vector>

#include "assistant/pages/station_setting_check.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

// The radios' settings are written as one change of this list.
constexpr uint32_t kRadioListCode = C("WiFi");

// The first setting of the write, in the catalogue's order, that its
// validator refuses; 0 when there is none.
uint32_t FirstRefusedSetting(BaseStationConfigWin *session) {
  BaseStation *station = BaseStationHandle_GetBaseStation(session->GetHandle());
  if (!station) return 0;
  const std::vector<uint32_t> written = station->ListChangedCodes();
  auto carries = [&written](uint32_t code) { return std::find(written.begin(), written.end(), code) != written.end(); };
  for (uint32_t code : kCatalogIterationOrder) {
    const bool carried = carries(code) || (BaseStationHandle_IsRadioProperty(code) && carries(kRadioListCode));
    if (carried && !session->ValidateSetting(code)) return code;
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
