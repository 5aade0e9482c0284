// What each operation kind of the progress dialog shows and how long it is
// expected to take.
#pragma once

#include <cstdint>

#include "platform/msg/msg_types.h"

struct ProgressKindInfo {
  int32_t kind;
  int32_t durationTicks;    // tenths of a second
  UINT titleId;             // 0: the title comes from the localized table
  const char *titleKey;     // key in kProgressTitleTable, subject-less form
  const char *subjectKey;   // its form with the subject ("%s")
  UINT messageId;           // may hold "%s" for the subject
  bool cancelEnabled;
};

constexpr uint16_t kProgressTitleTable = 494;

// Null for a kind that is not known.
const ProgressKindInfo *FindProgressKind(int32_t kind);
