/*
 * Loads the string of an id into a fresh text and returns it by value.
 */
#include "agent/helpers/resource_text.h"

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}
