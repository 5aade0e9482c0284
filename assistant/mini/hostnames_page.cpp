/*
 * Lays out the host name fields and stores them, keeping the registration values in step with the
 * host values when their own fields are not shown. BuildLayout sets wideAreaHostname and decides
 * whether the registration fields exist; StoreOptions relies on both, so it must follow a layout.
 * The host and registration codes are paired in kHostPairs, which drives creation, comparison,
 * enabling and copying alike.
 */
#include "assistant/mini/hostnames_page.h"

#include "core/base/four_char_code.h"
#include "station/session/base_station_config_win.h"

using four_char_codes::C;

namespace {

constexpr int32_t kRightMargin = 10;
constexpr int32_t kLocalSuffixGap = 8;
// A text beside a field sits this much lower than the field, as labels do.
constexpr int32_t kFieldTextDrop = 3;
constexpr int32_t kGroupGap = 12;
constexpr int32_t kRegistrationGap = 8;
constexpr char kLocalSuffix[] = ".local";
constexpr char kLocalSuffixName[] = "syDN.local";

// Each host value with the registration value that mirrors it.
struct HostPair {
  // Both members are setting codes, used to look up values in the session and controls in the
  // layout.
  uint32_t host;
  uint32_t registration;
};
constexpr HostPair kHostPairs[] = {
    {C("wbHN"), C("wbRD")},
    {C("wbHU"), C("wbRU")},
    {C("wbHP"), C("wbRP")},
};

}  // namespace

HostnamesMiniAssistantPage::HostnamesMiniAssistantPage(BaseStationConfigWin *session)
    : MiniAssistantOptionsPage(session) {}

uint32_t HostnamesMiniAssistantPage::GetPageCode() const {
  return C("Host");
}

bool HostnamesMiniAssistantPage::BuildLayout() {
  if (!session || !owner) return false;
  wideAreaHostname = session->HasSetting(C("wbEn"));
  layout.Reset();
  const int32_t column = layout.ColumnWidth();
  CRect client;
  GetClientRect(&client);
  layout.SetColumnWidth(client.Width() - layout.ColumnX() - kRightMargin);
  // The wide-area group is tried after the local part succeeds and where the station has the
  // setting. A failure skips EndLayout, but the column width is still put back before returning.
  const bool built = AddLocalHostName() && (!wideAreaHostname || AddWideAreaHostName());
  if (built) EndLayout();
  layout.SetColumnWidth(column);
  return built;
}

bool HostnamesMiniAssistantPage::AddLocalHostName() {
  layout.AddTextBlock("syDN.description", true, false, false);
  std::string hostName;
  if (session->GetString(C("syDN"), hostName) != 0) return false;
  // An empty stored name is replaced in the field by one made from the station's name (syNm).
  const bool proposed = hostName.empty();
  if (proposed) {
    std::string name;
    if (session->GetString(C("syNm"), name) != 0 || session->MakeHostName(name.c_str(), &hostName) != 0)
      return false;
  }
  CWnd *field = layout.AddPropertyControlByCode(C("syDN"), false, false, 0, false);
  if (!field) return false;
  field->SetWindowText(CString(hostName.c_str()));
  // The name proposed is written only once the user edits it.
  if (proposed) layout.RememberShown(C("syDN"));
  // The field gives up the room of ".local" at the end of the column.
  CRect rect;
  field->GetWindowRect(&rect);
  // GetWindowRect answers in screen coordinates, while MoveWindow and the text block beside the
  // field take the page's own.
  ScreenToClient(&rect);
  const CString suffix(kLocalSuffix);
  const int32_t width = WDLayoutManager::MeasureTextWidth(field, suffix, 0);
  // With a right edge at 400 and a suffix 30 wide, the field now ends at 362 and the suffix fills
  // 370 to 400, so the pair still ends at the column's edge.
  rect.right -= width + kLocalSuffixGap;
  field->MoveWindow(rect.left, rect.top, rect.Width(), rect.Height());
  const int32_t left = rect.right + kLocalSuffixGap;
  layout.AddTextBlockInRect(kLocalSuffixName, suffix,
                            CRect(left, rect.top + kFieldTextDrop, left + width, rect.bottom), false);
  return true;
}

bool HostnamesMiniAssistantPage::AddWideAreaHostName() {
  // A negative state means the key is down. The registration values then needn't be compared, as
  // the fields are shown in any case.
  bool showRegistration = GetKeyState(VK_CONTROL) < 0;
  layout.AddVerticalSpace(kGroupGap);
  layout.AddTextBlock("WATHostnameDescription", true, false, false);
  layout.AddPropertyControlByCode(C("wbEn"), true, false, 0, false);
  // The indented fields keep the column's right edge.
  layout.Indent();
  layout.SetColumnWidth(layout.ColumnWidth() - WDLayoutManager::kIndentStep);
  for (const HostPair &pair : kHostPairs) layout.AddPropertyControlByCode(pair.host, true, false, 0, false);
  if (!showRegistration) {
    bool ok = true;
    showRegistration = RegistrationDiffers(&ok);
    if (!ok) return false;
  }
  if (showRegistration) {
    layout.AddVerticalSpace(kRegistrationGap);
    for (const HostPair &pair : kHostPairs)
      layout.AddPropertyControlByCode(pair.registration, true, false, 0, false);
  }
  layout.SetColumnWidth(layout.ColumnWidth() + WDLayoutManager::kIndentStep);
  layout.Outdent();
  // No click has happened yet, so the fields' enabled state is set here from the box as loaded.
  OnWideAreaClicked();
  return true;
}

// Stops at the first difference. *ok is written on failure alone, so the caller has to set it to
// true beforehand; an empty registration value doesn't count as different.
bool HostnamesMiniAssistantPage::RegistrationDiffers(bool *ok) {
  for (const HostPair &pair : kHostPairs) {
    std::string registration;
    std::string host;
    if (session->GetString(pair.registration, registration) != 0 || session->GetString(pair.host, host) != 0) {
      *ok = false;
      return false;
    }
    if (!registration.empty() && registration != host) return true;
  }
  return false;
}

BOOL HostnamesMiniAssistantPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && IsFromControl(C("wbEn"), lParam)) OnWideAreaClicked();
  return MiniAssistantOptionsPage::OnCommand(wParam, lParam);
}

void HostnamesMiniAssistantPage::OnWideAreaClicked() {
  const bool enabled = IsChecked(C("wbEn"));
  // The registration fields are created together or not at all, so finding wbRD stands for the
  // whole set.
  const bool registration = layout.FindControlForCode(C("wbRD")) != nullptr;
  for (const HostPair &pair : kHostPairs) {
    layout.EnableProperty(pair.host, enabled);
    if (registration) layout.EnableProperty(pair.registration, enabled);
  }
}

int32_t HostnamesMiniAssistantPage::StoreOptions() {
  // This has to come first: it moves the field values into the session, where the loop below looks
  // for changed host values.
  if (int32_t err = layout.StoreAllProperties(); err != 0) return err;
  // Registration fields on the page have just been stored with their own contents, and copying the
  // host values would overwrite them.
  if (!wideAreaHostname || layout.FindControlForCode(C("wbRD"))) return 0;
  for (const HostPair &pair : kHostPairs) {
    // A host value left as the station holds it leaves its registration so.
    std::string value;
    if (session->GetString(pair.host, value, kModeChanged) != 0) continue;
    if (int32_t err = session->SetString(pair.registration, value.c_str()); err != 0) return err;
  }
  return 0;
}
