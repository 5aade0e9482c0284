// The assistant's summary of a read station.
#include "app/display/product_names.h"
#include "assistant/sheet/wendock_assistant.h"
#include "platform/res/res_dialog_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

// The station's name, product and firmware version, in dialog units of the
// page's template.
constexpr RECT kNameRect = {10, 10, 380, 40};

}  // namespace

AssistantSummaryPage::AssistantSummaryPage(uint32_t pageId) : AssistantConfigPage(pageId, IDD_ASSISTANT_PAGE) {}

BOOL AssistantSummaryPage::OnInitDialog() {
  AssistantConfigPage::OnInitDialog();
  CRect rect(kNameRect);
  // Turns dialog units into pixels by the dialog's font, so it needs the page's window and must
  // come before the control is created.
  MapDialogRect(&rect);
  name_.Create(u"", SS_LEFT | WS_CHILD | WS_VISIBLE, rect, this);
  ShowStationName();
  return TRUE;
}

// Fills the text again on every activation, as the session may have been read or replaced since
// the page was last shown.
BOOL AssistantSummaryPage::OnSetActive() {
  ShowStationName();
  return AssistantConfigPage::OnSetActive();
}

void AssistantSummaryPage::ShowStationName() {
  // Nothing can be shown until OnInitDialog has created the control.
  if (!name_.GetSafeHwnd()) return;
  CString text;
  // Name on the first line, product and any firmware version on the second. Without a session the
  // text is emptied.
  if (session) {
    CString product;
    ProductNameForStation(session, &product, false);
    text = CString(session->Name().c_str()) + u"\r\n" + product;
    if (!session->FirmwareVersion().empty()) text += u" " + CString(session->FirmwareVersion().c_str());
  }
  name_.SetWindowText(text);
}
