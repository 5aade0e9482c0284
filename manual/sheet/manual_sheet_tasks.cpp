// Disk maintenance tasks, which hold the sheet on the Disks section, and the
// port mappings a newly enabled service conflicts with, and the adding of
// wireless clients.
#include "app/alerts/alerts.h"
#include "app/display/property_texts.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "manual/advanced/advanced_page.h"
#include "manual/sheet/manual_config_sheet.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"
#include "station/validation/port_conflicts.h"

namespace {

using four_char_codes::C;

constexpr int32_t kSubPageDisks = 64;

}  // namespace

void ManualConfigSheet::BeginMaintenanceTask(uint32_t taskCode) {
  if (maintenanceRunning_) return;
  maintenanceRunning_ = true;
  maintenanceTask_ = taskCode;
  if (!TopLevelWindow()) return;
  PostToTopLevel(WM_WD_SECTIONS_DISABLE, 0);
  SelectPage(kPageDisks, kSubPageDisks);
}

void ManualConfigSheet::EndMaintenanceTask() {
  if (!maintenanceRunning_ || !TopLevelWindow()) return;
  PostToTopLevel(WM_WD_SECTIONS_ENABLE, 0);
  SelectPage(kPageDisks, kSubPageDisks);
  maintenanceRunning_ = false;
}

bool ManualConfigSheet::WarnPortConflicts(uint32_t settingCode, const char *tcpPorts, const char *udpPorts) {
  if (!session_ || !session_->HasCapability(C("FrWl"))) return false;
  KVTypeRef firewall = session_->GetValue(C("fire"));
  if (!firewall) return false;
  // The mappings change in a copy that becomes the pending edit, so that
  // Update writes it and Revert undoes it.
  KVOwned edited(KVCreateDeepCopy(nullptr, firewall));
  if (!edited.get() || Settings_DisableConflictingPortMappings(edited.get(), tcpPorts, udpPorts) != kInUseErr) {
    return false;
  }
  if (session_->SetValue(C("fire"), edited.get()) != 0) return false;
  // The mapping tab's copy predates the mappings just turned off: storing it
  // would turn them on again.
  if (advanced_) advanced_->MappingPage()->PopulateControls(false);
  CString name;
  CString format;
  if (PropertyDisplayName(settingCode, &name, session_->ProductId()) != 0 || name.IsEmpty() ||
      GetLocalizedString(kGeneralTextsTable, "PortConflict", &format) != 0) {
    return false;
  }
  AlertWithText(CString(), FormatLocalized(format.GetString(), name.GetString()), false, false);
  return true;
}

void ManualConfigSheet::OnAddWirelessClients() {
  if (!session_) return;
  MiniAssistant assistant(session_, IDS_MINI_ASSISTANT_CAPTION, TopLevelWindow(), 0);
  if (!assistant.Run(C("scMA"), nullptr, nullptr)) return;
  PopulateAllPages(false);
  SelectPage(kPageWendock, kPageWendock + 5);
}
