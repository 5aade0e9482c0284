#include "app/interruption/interruption_warnings.h"

#include "app/alerts/alerts.h"
#include "app/prefs/program_preferences.h"
#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"

namespace {

CString General(const char *key) {
  CString text;
  GetLocalizedString(kGeneralTextsTable, key, &text);
  return text;
}

}  // namespace

int32_t WarnDiskUsersOfInterruption() {
  return AlertWithDontAskAgain(General("SystemStatusWarning"), General("DiskUserWarningPrompt"),
                               General("DontWarnCheckboxTitle"), kPrefWarnStationRestart, General("Cancel"),
                               General("Continue"), true, true);
}

int32_t WarnUnsavedChangesBeforeInterruption(InterruptionKind kind) {
  const char *message = kind == kInterruptionRestart ? "infoRestartDirty" : "SoftwareUpdateDirty";
  return AlertWithButtons(General("SystemStatusWarning"), General(message), General("Cancel"), General("Continue"),
                          true, true);
}
