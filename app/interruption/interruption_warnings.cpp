/*
 * Puts the confirmations through the shared alert helpers and hands their answer back unchanged.
 * The disk warning passes the preference behind its check box; the one for unsaved changes passes
 * none, so it has no such check box.
 */
#include "app/interruption/interruption_warnings.h"

#include "app/alerts/alerts.h"
#include "app/prefs/program_preferences.h"
#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"

int32_t WarnDiskUsersOfInterruption() {
  return AlertWithDontAskAgain(GeneralText("SystemStatusWarning"), GeneralText("DiskUserWarningPrompt"),
                               GeneralText("DontWarnCheckboxTitle"), kPrefWarnStationRestart, GeneralText("Cancel"),
                               GeneralText("Continue"), true, true);
}

int32_t WarnUnsavedChangesBeforeInterruption(InterruptionKind kind) {
  // Any kind other than a restart gets the software update wording.
  const char *message = kind == kInterruptionRestart ? "infoRestartDirty" : "SoftwareUpdateDirty";
  return AlertWithButtons(GeneralText("SystemStatusWarning"), GeneralText(message), GeneralText("Cancel"), GeneralText("Continue"),
                          true, true);
}
