// ImportDialog: lets the user pick which of a configuration file's
// importable items to carry over to the open station; on OK the chosen
// settings are in the dictionary given. The picking is not built yet: it
// ends with Cancel and chooses nothing.
#pragma once

#include "core/kv/kv_object.h"
#include "platform/ui/ui.h"

class BaseStationConfigWin;

class ImportDialog {
 public:
  ImportDialog(CWnd *parent, BaseStationConfigWin *target, BaseStationConfigWin *source, KVTypeRef importable,
               KVTypeRef chosen);
  INT_PTR DoModal();
};
