/*
 * Puts one channel popup per radio on the page and, on Finish, hands the session the channels
 * whose values differ from those loaded. BuildLayout records the starting values in loaded_ and
 * loadedChannel_, and StoreOptions compares against them by radio index, so a layout has to come
 * first. Opening a popup in between refreshes its choices through the layout.
 */
#include "assistant/mini/dual_channels_page.h"

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant.h"
#include "core/base/four_char_code.h"
#include "station/handle/base_station_handle.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"

using four_char_codes::C;

namespace {

constexpr int32_t kRightMargin = 50;

uint32_t PopupId(int radio) {
  return radio == 0 ? C("bsR0") : C("bsR1");
}

std::string ChannelPath(int radio) {
  std::string path;
  MakeRadioKeyPath(&path, radio, C("bsRC"));
  return path;
}

}  // namespace

BEGIN_MESSAGE_MAP(DualChannelsMiniAssistantPage, MiniAssistantOptionsPage)
ON_CONTROL_RANGE(CBN_DROPDOWN, C("bsR0"), C("bsR1"), OnChannelsOpened)
END_MESSAGE_MAP()

DualChannelsMiniAssistantPage::DualChannelsMiniAssistantPage(BaseStationConfigWin *session)
    : MiniAssistantOptionsPage(session) {}

uint32_t DualChannelsMiniAssistantPage::GetPageCode() const {
  return C("DCha");
}

bool DualChannelsMiniAssistantPage::BuildLayout() {
  if (!session || !owner) return false;
  layout.Reset();
  const int32_t column = layout.ColumnWidth();
  CRect client;
  GetClientRect(&client);
  layout.SetColumnWidth(client.Width() - layout.ColumnX() - kRightMargin);
  // The labels follow radio order: if the 2.4 GHz radio has index 0, popup 0 gets the 2.4 GHz
  // label and popup 1 the 5 GHz one; any other index swaps them.
  const bool twoGHzFirst = BaseStationHandle_Get2GHzRadioIndex(session->GetHandle()) == 0;
  const char *labelKeys[kRadios] = {twoGHzFirst ? "bsRC.2_4GHz.control" : "bsRC.5GHz.control",
                                    twoGHzFirst ? "bsRC.5GHz.control" : "bsRC.2_4GHz.control"};
  for (int radio = 0; radio < kRadios; ++radio) {
    const std::string path = ChannelPath(radio);
    loaded_[radio] = false;
    // A radio without this setting gets no popup, and StoreOptions then skips it because
    // GetDlgItem finds nothing.
    if (!session->HasSettingKey(path.c_str())) continue;
    CString label;
    SharedResourceWrangler::FindString(labelKeys[radio], &label);
    WDLayoutManager::AppendLabelColon(&label);
    auto *popup = dynamic_cast<CComboBox *>(layout.AddPropertyControl(path, 0, true, true, 0, false, label));
    if (popup && popup->GetCurSel() >= 0) {
      loaded_[radio] = true;
      loadedChannel_[radio] = static_cast<int32_t>(popup->GetItemData(popup->GetCurSel()));
    }
  }
  EndLayout();
  layout.SetColumnWidth(column);
  return true;
}

void DualChannelsMiniAssistantPage::OnChannelsOpened(UINT id) {
  layout.RefreshPopupChoices(id);
}

int32_t DualChannelsMiniAssistantPage::StoreOptions() {
  for (int radio = 0; radio < kRadios; ++radio) {
    auto *popup = dynamic_cast<CComboBox *>(GetDlgItem(PopupId(radio)));
    if (!popup || popup->GetCurSel() < 0) continue;
    const auto channel = static_cast<int32_t>(popup->GetItemData(popup->GetCurSel()));
    // A popup that had no selection when loaded has no value to compare, so a selection made since
    // is stored.
    if (loaded_[radio] && channel == loadedChannel_[radio]) continue;
    if (int32_t err = session->SetIntAtPath(ChannelPath(radio).c_str(), channel); err != 0) return err;
  }
  return 0;
}
