#include "manual/import_dialog/import_dialog.h"

ImportDialog::ImportDialog(CWnd *, BaseStationConfigWin *, BaseStationConfigWin *, KVTypeRef, KVTypeRef) {}

INT_PTR ImportDialog::DoModal() { return IDCANCEL; }
