/*
 * RunProfilesDialog answers false, which callers read as closed without OK.
 */
#include "manual/profiles/profile_dialogs.h"

bool RunProfilesDialog(BaseStation *) { return false; }

void RunResetOptionsDialog(BaseStationConfigWin *) {}
