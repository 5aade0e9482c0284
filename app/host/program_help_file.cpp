/*
 * Casts the application object to the help record type; null when it isn't one.
 */
#include "app/host/program_help_file.h"

#include "platform/ui/ui_app.h"

ProgramHelpFile *GetProgramHelpFile() { return dynamic_cast<ProgramHelpFile *>(AfxGetApp()); }
