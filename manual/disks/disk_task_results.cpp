/*
 * Turns the error code of a finished erase or archive into a localized text and shows it in an
 * alert. Each Show function passes its error through the matching text function and hands the
 * result to ShowResult, which adds the common title. The text functions test success and
 * cancellation first, then the errors with an explanation of their own, and end with a plain
 * failure text for other codes.
 */
#include "manual/disks/disk_task_results.h"

#include "app/alerts/alerts.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/kv/kv_errors.h"

namespace {

// The station's "no room on the destination".
constexpr int32_t kNoSpace = -6763;

// The errors of a disk the station could not write to.
bool IsPermissionError(int32_t error) {
  return error == kWriteErr || error == -6746 || error == -6739 || error == -6738;
}

// The blank is part of the format, so neither text needs one at its end.
CString Joined(const char *first, const char *second) {
  return FormatLocalized(u"%s %s", GeneralText(first).GetString(), GeneralText(second).GetString());
}

void ShowResult(const CString &text) { AlertWithText(GeneralText("DiskBuiltIn"), text, false, false); }

}  // namespace

CString EraseResultText(int32_t error) {
  if (error == 0) return GeneralText("EraseDiskSucceeded");
  if (error == kCanceledErr) return GeneralText("EraseDiskCanceled");
  if (IsPermissionError(error)) return Joined("EraseDiskFailed", "EraseDiskPermissionError");
  // Not found and no space get no explanation here; only the archive has texts for them.
  return GeneralText("EraseDiskFailed");
}

CString ArchiveResultText(int32_t error) {
  if (error == 0) return GeneralText("ArchiveDiskSucceeded");
  if (error == kCanceledErr) return GeneralText("ArchiveDiskCanceled");
  if (error == kNotFoundErr) return Joined("ArchiveDiskError", "ArchiveNotFoundError");
  if (error == kNoSpace) return Joined("ArchiveDiskError", "ArchiveSizeError");
  if (IsPermissionError(error)) return Joined("ArchiveDiskError", "ArchiveDiskPermissionError");
  return GeneralText("ArchiveDiskError");
}

void ShowEraseResult(int32_t error) { ShowResult(EraseResultText(error)); }

void ShowArchiveResult(int32_t error) { ShowResult(ArchiveResultText(error)); }
