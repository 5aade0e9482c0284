// The dialogs of the station's profiles and of the choice after a hard
// reset. Neither has pages to show yet: they return at once.
#pragma once

class BaseStation;
class BaseStationConfigWin;

// The profiles dialog on the station model; true when closed with OK.
bool RunProfilesDialog(BaseStation *station);
// What to do after a hard reset (restore a previous profile or not).
void RunResetOptionsDialog(BaseStationConfigWin *session);
