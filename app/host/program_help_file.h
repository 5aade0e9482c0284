// The help file of the program, which its application object records at
// start-up, so that the windows below the program can open help pages
// without knowing that object.
#pragma once

#include "platform/ui/ui_string.h"

struct ProgramHelpFile {
  // The start page; empty when no help file is installed.
  CString helpFilePath;
};

// The running application's record, or null when it keeps none.
ProgramHelpFile *GetProgramHelpFile();
