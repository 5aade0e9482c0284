// Re-reading after a restart: the alert that the restarted station was not
// found again. OK only.
#pragma once

void ShowReReadTimeoutAlert();
