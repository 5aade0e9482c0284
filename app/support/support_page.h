// Service and Support: the support page of the station constants in the
// browser; nothing when that address is empty.
#pragma once

void OpenSupportPage();
