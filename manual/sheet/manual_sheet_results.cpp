// The session's results handed to the sections, and the station's event
// monitor that sends some of them.
#include "core/base/four_char_code.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "manual/disks/drives_page.h"
#include "manual/sheet/manual_config_sheet.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_messages.h"

namespace {

using four_char_codes::C;

// The received object when it is a dictionary; it is released either way.
bool TakeDictionary(WPARAM wParam, KVOwned &owned) {
  // The reference is taken over before the type is tested, so a wrong object is freed with the
  // caller's KVOwned too. A wParam of 0 gives false.
  owned.reset(reinterpret_cast<KVTypeRef>(wParam));
  return owned.get() && KVGetTypeID(owned.get()) == kKVDictionaryTypeID;
}

}  // namespace

BEGIN_MESSAGE_MAP(ManualConfigSheet, CPropertySheet)
  ON_MESSAGE(WM_WD_MONITOR_EVENT, OnMonitorEvent)
  ON_MESSAGE(WM_WD_SETTING_REFRESHED, OnSettingRefreshed)
  ON_MESSAGE(WM_WD_SETTING_REFRESH_FAILED, OnSettingRefreshFailed)
  ON_MESSAGE(WM_WD_STATUS_READY, OnStatusReady)
END_MESSAGE_MAP()

LRESULT ManualConfigSheet::OnMonitorEvent(WPARAM wParam, LPARAM) {
  KVOwned received;
  if (!TakeDictionary(wParam, received)) return 0;
  KVTypeRef event = received.get();
  // The pages read a disk event's entries at the top level.
  KVOwned flattened;
  // An event without a drTY dictionary fails this extraction and goes to the pages as it came.
  KVTypeRef disks = nullptr;
  if (KVExtractFormatted(event, &disks, "%kC:KVDictionary", C("drTY")) == 0) {
    // The entries are merged into a copy, leaving the received event as it is: {drTY: {a: 1}}
    // reaches the pages as {drTY: {a: 1}, a: 1}.
    flattened.reset(KVCreateDeepCopy(nullptr, event));
    // If the copy or the merge fails, no page hears of the event, rather than some getting it half
    // built.
    if (!flattened.get() || KVAppendFormatted(nullptr, flattened.get(), "%##O", disks) != 0) return 0;
    event = flattened.get();
  }
  // Both owners release at return, so a page that keeps the event beyond this call needs its own
  // reference.
  for (ConfigPage *page : CodedPages()) page->OnPropertyFetched(event);
  return 0;
}

LRESULT ManualConfigSheet::OnSettingRefreshed(WPARAM wParam, LPARAM lParam) {
  KVOwned result;
  uint32_t code = 0;
  if (!TakeDictionary(wParam, result) || KVExtractFormatted(result.get(), &code, "setting:code") != 0) return 0;
  for (ConfigPage *page : CodedPages()) {
    // lParam concerns the disks page alone; the others get 0 in its place.
    page->OnSettingUpdated(code, page == drives_ ? static_cast<intptr_t>(lParam) : 0);
  }
  return 0;
}

LRESULT ManualConfigSheet::OnSettingRefreshFailed(WPARAM wParam, LPARAM lParam) {
  KVOwned result;
  uint32_t code = 0;
  int32_t error = 0;
  // Both the setting's code and the error must be present, or no page is told.
  if (!TakeDictionary(wParam, result) || KVExtractFormatted(result.get(), &code, "setting:code") != 0 ||
      KVExtractFormatted(result.get(), &error, "result:err") != 0) {
    return 0;
  }
  for (ConfigPage *page : CodedPages()) {
    page->OnSettingUpdateFailed(code, error, page == drives_ ? static_cast<intptr_t>(lParam) : 0);
  }
  return 0;
}

LRESULT ManualConfigSheet::OnStatusReady(WPARAM wParam, LPARAM) {
  // The problems are updated before wParam is looked at: with 0 the session is still brought up to
  // date, but the pages are not told. Here wParam is a plain flag, with no object to release.
  if (!session_ || session_->UpdateProblemsFromStatus(nullptr) != 0 || wParam == 0) return 0;
  for (ConfigPage *page : CodedPages()) page->OnStatusChanged();
  return 0;
}

// ---- Event monitor ----

void ManualConfigSheet::StartStatusMonitoring() {
  // The flag comes first, so a second call while monitoring does nothing.
  if (monitoring_ || !session_ || session_->IsFromConfigurationFile() || !session_->HasCapability(C("AMon"))) return;
  monitoring_ = true;
  // The filters are set before the start so that they already apply to the first event.
  session_->SetDefaultMonitorFilters();
  // A failed start leaves the flag set: no event comes, nothing is told.
  session_->StartMonitoring(GetSafeHwnd());
}

void ManualConfigSheet::StopStatusMonitoring() {
  // The stop goes to the session held now, so it must come before SetSession puts another in its
  // place.
  if (!monitoring_ || !session_ || session_->IsFromConfigurationFile() || !session_->HasCapability(C("AMon"))) return;
  // Clearing the flag makes a repeated stop harmless and lets monitoring be started again.
  monitoring_ = false;
  session_->StopMonitoring();
}
