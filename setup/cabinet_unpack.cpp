/*
 * Unpacks a cabinet into a folder through libmspack and logs each step, giving the setup's exit
 * code. UnpackCabinet opens the cabinet through the CabinetSystem, logs its header and hands it to
 * UnpackFiles, which checks the bounds of the whole cabinet and then the name of each file before
 * UnpackFile writes it. A refused name skips that file only, while a failed extraction ends the
 * run. Paths of written files are gathered in the caller's list, also when a later file fails.
 */
#include "setup/cabinet_unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "setup/setup_errors.h"
#include "setup/setup_log.h"

namespace {

constexpr int kCompressionTypeMask = 0x0F;

const char *YesNo(bool value) {
  return value ? "yes" : "no";
}

const char *OrEmpty(const char *text) {
  return text ? text : "";
}

// Walks a list linked by next; a null list counts 0.
template <typename T>
int Count(const T *item) {
  int count = 0;
  for (; item; item = item->next) count++;
  return count;
}

void LogSummary(FILE *log, const char *path, const mscabd_cabinet *cab) {
  // The escaped texts are temporaries that live until this call ends, so the pointers from c_str()
  // hold for SetupLogf but must not be kept.
  SetupLogf(log,
            "Information on cabinet file '%s'\n"
            "   Total length of cabinet file : %d\n"
            "   Number of folders in cabinet : %d\n"
            "   Number of files in cabinet   : %d\n"
            "   Cabinet set ID               : %d\n"
            "   Cabinet number in set        : %d\n"
            "   RESERVE area in cabinet?     : %s\n"
            "   Chained to prev cabinet?     : %s\n"
            "   Chained to next cabinet?     : %s\n\n",
            SetupLogEscaped(path).c_str(), static_cast<int>(cab->length), Count(cab->folders),
            Count(cab->files), cab->set_id, cab->set_index, YesNo(cab->flags & MSCAB_HDR_RESV),
            YesNo(cab->flags & MSCAB_HDR_PREVCAB), YesNo(cab->flags & MSCAB_HDR_NEXTCAB));
}

void LogCabinetInfo(FILE *log, const char *path, const mscabd_cabinet *cab) {
  const char *slash = strrchr(path, '/');
  // The slash stays in: /opt/app/setup gives /opt/app/, and a path without a slash gives an empty
  // text.
  std::string folder = slash ? std::string(path, static_cast<size_t>(slash - path + 1)) : "";
  SetupLogf(log,
            "fdintCABINET_INFO\n"
            "  next cabinet     = %s\n"
            "  next disk        = %s\n"
            "  cabinet path     = %s\n"
            "  cabinet set ID   = %d\n"
            "  cabinet # in set = %d (zero based)\n\n",
            SetupLogEscaped(OrEmpty(cab->nextname)).c_str(), SetupLogEscaped(OrEmpty(cab->nextinfo)).c_str(),
            SetupLogEscaped(folder).c_str(), cab->set_id, cab->set_index);
}

// The cabinet's DOS date and time as local time, and the read-only
// attribute as permissions, set on the written file.
void ApplyDateAndAttributes(const std::string &path, const mscabd_file *file) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // Date and permissions are a best effort: a failure here is not reported, and the file still
  // counts as unpacked.
  if (fd < 0) return;
  struct tm local = {};
  // struct tm counts years from 1900 and months from 0, so 2024 and March (3) become 124 and 2.
  local.tm_year = file->date_y - 1900;
  local.tm_mon = file->date_m - 1;
  local.tm_mday = file->date_d;
  local.tm_hour = file->time_h;
  local.tm_min = file->time_m;
  local.tm_sec = file->time_s;
  // A negative value lets mktime work out whether summer time held on that date; 0 would shift
  // summer times by an hour where it applies.
  local.tm_isdst = -1;
  time_t when = mktime(&local);
  if (when != static_cast<time_t>(-1)) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    futimens(fd, times);
  }
  struct stat info;
  // Clears the write bits and adds none: 0644 becomes 0444.
  if ((file->attribs & MSCAB_ATTRIB_RDONLY) && fstat(fd, &info) == 0) fchmod(fd, info.st_mode & 0555);
  close(fd);
}

bool KnownCompression(const mscabd_folder *folder) {
  // Only the low four bits name the method; those above hold its parameters, so 0x1503 gives 3,
  // which is LZX.
  switch (folder->comp_type & kCompressionTypeMask) {
    case MSCAB_COMP_NONE:
    case MSCAB_COMP_MSZIP:
    case MSCAB_COMP_QUANTUM:
    case MSCAB_COMP_LZX: return true;
  }
  return false;
}

int32_t CopyFailed(FILE *log, int32_t cabinetError) {
  SetupLogf(log, "FDICopy() failed: code %d [%s]\n", cabinetError, CabinetErrorText(cabinetError));
  return SetupExitFromCabinetError(cabinetError);
}

// Unpacks one file into a file of its own; kSetupExitSuccess or the
// failure's exit code. A file that could not be created (one of that name
// was there) is left as it was.
int32_t UnpackFile(CabinetSystem *system, mscab_decompressor *cabd, mscabd_file *file,
                   const std::string &folder, FILE *log, std::vector<std::string> *extracted) {
  // Checked before extract is called, so this failure leaves no target behind.
  if (!KnownCompression(file->folder)) return CopyFailed(log, kCabinetErrBadCompression);
  // Joined without a separator, so the folder must end with its slash.
  std::string target = folder + file->filename;
  int error = cabd->extract(cabd, file, target.c_str());
  if (error == MSPACK_ERR_OPEN) {
    // Nothing was created, so whatever has that name is not ours to remove.
    SetupLogf(log, "Unable to create '%s': %s\n", SetupLogEscaped(target).c_str(),
              strerror(system->openError));
    return CopyFailed(log, CabinetErrorFromMspack(error, true));
  }
  if (error != MSPACK_ERR_OK) {
    unlink(target.c_str());
    return CopyFailed(log, CabinetErrorFromMspack(error, true));
  }
  SetupLogf(log, "fdintCLOSE_FILE_INFO\n   file name in cabinet = %s\n\n",
            SetupLogEscaped(file->filename).c_str());
  // Past the cap a file is still unpacked and dated, but its path is not listed.
  if (extracted->size() < kMaxExtractedFiles) extracted->push_back(target);
  // Comes after extract has finished, since a later write would set the modification time anew.
  ApplyDateAndAttributes(target, file);
  return kSetupExitSuccess;
}

// Whether the whole cabinet stays within the bounds, checked before anything
// is unpacked.
bool WithinBounds(const mscabd_cabinet *cab) {
  size_t files = 0;
  uint64_t unpacked = 0;
  for (const mscabd_file *file = cab->files; file; file = file->next) {
    files++;
    unpacked += file->length;
    // Tested after each file, so the walk stops at the first one over a bound. Exactly
    // kMaxCabinetFiles files, or a sum equal to kMaxCabinetUnpacked, still pass. The sum uses the
    // lengths the cabinet declares.
    if (files > kMaxCabinetFiles || unpacked > kMaxCabinetUnpacked) return false;
  }
  return true;
}

int32_t UnpackFiles(CabinetSystem *system, mscab_decompressor *cabd, mscabd_cabinet *cab,
                    const std::string &folder, FILE *log, std::vector<std::string> *extracted) {
  if (!WithinBounds(cab)) {
    SetupLogf(log, "Cabinet is too large: more than %zu files or %llu bytes unpacked\n", kMaxCabinetFiles,
              static_cast<unsigned long long>(kMaxCabinetUnpacked));
    return kSetupExitCabinetTooLarge;
  }
  int32_t result = kSetupExitSuccess;
  for (mscabd_file *file = cab->files; file; file = file->next) {
    SetupLogf(log, "fdintCOPY_FILE\n  file name in cabinet = %s\n  uncompressed file size = %d\n\n",
              SetupLogEscaped(file->filename).c_str(), static_cast<int>(file->length));
    if (!CabinetNameIsSafe(file->filename)) {
      SetupLogf(log, "Refused file name in cabinet: '%s'\n\n", SetupLogEscaped(file->filename).c_str());
      // Kept to the end, as later successes do not reset it: with the second of three files
      // refused, the first and third are unpacked and the result is still kSetupExitUnsafeName.
      result = kSetupExitUnsafeName;
      continue;
    }
    int32_t error = UnpackFile(system, cabd, file, folder, log, extracted);
    // A failure's code replaces that of an earlier refused name, and the files already unpacked
    // stay in the folder.
    if (error != kSetupExitSuccess) return error;
  }
  return result;
}

}  // namespace

// Accepts a name only as a single path component, since UnpackFile appends it to the folder. The
// dots are compared as whole names, so a..b passes while ..\b fails for its backslash.
bool CabinetNameIsSafe(const char *name) {
  if (!name || !*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
  return strchr(name, '/') == nullptr && strchr(name, '\\') == nullptr;
}

int32_t UnpackCabinet(CabinetSystem *system, const char *cabinetPath, const std::string &folder, FILE *log,
                      std::vector<std::string> *extracted) {
  mscab_decompressor *cabd = mspack_create_cab_decompressor(&system->base);
  if (!cabd) {
    SetupLogf(log, "FDICreate() failed: code %d [%s]\n", kCabinetErrNoMemory, CabinetErrorText(kCabinetErrNoMemory));
    return SetupExitFromCabinetError(kCabinetErrNoMemory);
  }
  int32_t result;
  mscabd_cabinet *cab = cabd->open(cabd, cabinetPath);
  if (!cab) {
    // Read before any other call on cabd, which could replace the stored error.
    int error = cabd->last_error(cabd);
    if (error == MSPACK_ERR_OPEN) {
      SetupLogf(log, "Unable to open '%s' for input\n", SetupLogEscaped(cabinetPath).c_str());
    } else {
      SetupLogf(log, "FDIIsCabinet() failed: '%s' is not a cabinet\n", SetupLogEscaped(cabinetPath).c_str());
    }
    result = SetupExitFromCabinetError(CabinetErrorFromMspack(error, false));
  } else {
    LogSummary(log, cabinetPath, cab);
    LogCabinetInfo(log, cabinetPath, cab);
    result = UnpackFiles(system, cabd, cab, folder, log, extracted);
    // The cabinet was made by cabd, so it is closed before cabd is destroyed. Failures to open
    // skip this step but still reach the destroy below.
    cabd->close(cabd, cab);
  }
  mspack_destroy_cab_decompressor(cabd);
  return result;
}
