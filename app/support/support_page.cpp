/*
 * Reads the address at each call and hands it to ShellOpen.
 */
#include "app/support/support_page.h"

#include "core/base/shell_open.h"
#include "station/common/station_constants.h"

void OpenSupportPage() {
  const char *url = StationConstants_Get()->supportURL;
  if (url[0] != '\0') ShellOpen(url);
}
