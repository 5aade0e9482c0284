/*
 * Opens installer packages read-only through libmsi and answers property queries on them by small
 * integer handles. Opening checks the file's signature, has libmsi load it and enters the database
 * in a locked table. A property read looks the handle up there and queries the Property table;
 * closing takes the entry out and drops the database reference. The UI level is a separate atomic
 * value that none of these calls consult.
 */
#include "platform/msi/msi_package.h"

#include <libmsi.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// Packages are compound files; anything else is refused before libmsi,
// which would complain on standard error.
constexpr unsigned char kCompoundFileMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

std::atomic<INSTALLUILEVEL> gUILevel{INSTALLUILEVEL_DEFAULT};

struct PackageTable {
  std::mutex lock;
  std::map<MSIHANDLE, LibmsiDatabase *> open;
  MSIHANDLE next = 1;
};

// Created on first use and never destroyed, so the table stays usable even while static objects
// are torn down at exit.
PackageTable &Packages() {
  static PackageTable *table = new PackageTable;
  return *table;
}

// The lock covers the search, not the use of the result: the pointer is good only until
// MsiCloseHandle takes the handle out, so the two must not overlap on one handle.
LibmsiDatabase *Lookup(MSIHANDLE handle) {
  PackageTable &table = Packages();
  std::lock_guard guard(table.lock);
  auto found = table.open.find(handle);
  return found == table.open.end() ? nullptr : found->second;
}

// The property's value, or false when the Property table cannot be read.
// ERROR_SUCCESS for a readable compound file.
UINT CheckCompoundFile(const char *path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ERROR_INSTALL_PACKAGE_OPEN_FAILED;
  unsigned char magic[sizeof kCompoundFileMagic] = {};
  ssize_t got = read(fd, magic, sizeof magic);
  close(fd);
  // A file shorter than 8 bytes gives a short read and is refused like one with another signature.
  if (got != static_cast<ssize_t>(sizeof magic) || memcmp(magic, kCompoundFileMagic, sizeof magic) != 0) {
    return ERROR_INSTALL_PACKAGE_INVALID;
  }
  return ERROR_SUCCESS;
}

// Binds name as the query's parameter, so quotes in it cannot alter the SQL. A missing property
// yields no row: value is then left as it was and the result is still true.
bool ReadProperty(LibmsiDatabase *database, const char *name, std::string *value) {
  GError *error = nullptr;
  LibmsiQuery *query =
      libmsi_query_new(database, "SELECT `Value` FROM `Property` WHERE `Property` = ?", &error);
  if (!query) {
    g_clear_error(&error);
    return false;
  }
  LibmsiRecord *parameter = libmsi_record_new(1);
  libmsi_record_set_string(parameter, 1, name);
  bool ok = libmsi_query_execute(query, parameter, &error);
  g_object_unref(parameter);
  if (ok) {
    LibmsiRecord *row = libmsi_query_fetch(query, nullptr);
    if (row) {
      gchar *text = libmsi_record_get_string(row, 1);
      if (text) value->assign(text);
      g_free(text);
      g_object_unref(row);
    }
  }
  g_clear_error(&error);
  libmsi_query_close(query, nullptr);
  g_object_unref(query);
  return ok;
}

}  // namespace

INSTALLUILEVEL MsiSetInternalUI(INSTALLUILEVEL level, void **) {
  if (level == INSTALLUILEVEL_NOCHANGE) return gUILevel.load();
  return gUILevel.exchange(level);
}

UINT MsiOpenPackageA(const char *packagePath, MSIHANDLE *handle) {
  if (!packagePath || !handle) return ERROR_INVALID_PARAMETER;
  *handle = 0;
  if (UINT error = CheckCompoundFile(packagePath)) return error;
  GError *error = nullptr;
  LibmsiDatabase *database = libmsi_database_new(packagePath, LIBMSI_DB_FLAGS_READONLY, nullptr, &error);
  g_clear_error(&error);
  if (!database) return ERROR_INSTALL_PACKAGE_INVALID;
  PackageTable &table = Packages();
  std::lock_guard guard(table.lock);
  *handle = table.next++;
  table.open[*handle] = database;
  return ERROR_SUCCESS;
}

UINT MsiGetPropertyA(MSIHANDLE handle, const char *name, char *value, DWORD *size) {
  if (!name || !value || !size) return ERROR_INVALID_PARAMETER;
  LibmsiDatabase *database = Lookup(handle);
  if (!database) return ERROR_INVALID_HANDLE;
  std::string text;
  if (!ReadProperty(database, name, &text)) text.clear();
  DWORD room = *size;
  *size = static_cast<DWORD>(text.size());
  if (room == 0) return ERROR_MORE_DATA;
  // One character is kept for the terminator. For the value 12345, size 6 copies it whole, while
  // size 5 copies 1234 and gives ERROR_MORE_DATA; *size becomes 5 both times.
  size_t copied = text.size() < room ? text.size() : room - 1;
  memcpy(value, text.data(), copied);
  value[copied] = '\0';
  return text.size() < room ? ERROR_SUCCESS : ERROR_MORE_DATA;
}

UINT MsiCloseHandle(MSIHANDLE handle) {
  LibmsiDatabase *database = nullptr;
  {
    PackageTable &table = Packages();
    std::lock_guard guard(table.lock);
    auto found = table.open.find(handle);
    if (found == table.open.end()) return ERROR_INVALID_HANDLE;
    database = found->second;
    // Erasing under the lock lets just one of two closes obtain the pointer, so the reference is
    // dropped once.
    table.open.erase(found);
  }
  g_object_unref(database);
  return ERROR_SUCCESS;
}
