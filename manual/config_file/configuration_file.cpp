/*
 * Reads a configuration file into a session of its own and carries its settings into another
 * session. An import runs from the file choice through reading and, if needed, password requests
 * to a comparison with the target; then either the user picks from the settings in question or the
 * file's effective settings go in whole. The file's session lives only for the import, while the
 * settings stay pending in the target. Cancelling is reported as kCanceledErr and raises no alert.
 */
#include "manual/config_file/configuration_file.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "app/alerts/alerts.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_callbacks.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_string.h"
#include "manual/import_dialog/import_dialog.h"
#include "platform/files/whole_file.h"
#include "platform/ui/ui_file_dialog.h"
#include "station/common/station_errors.h"
#include "station/session/base_station_config_win.h"

namespace {

constexpr UINT IDS_CONFIG_FILE_EXTENSION = 146;
constexpr UINT IDS_CONFIG_FILE_PATTERN = 224;
constexpr UINT IDS_CONFIG_FILE_FILTER = 145;
constexpr UINT IDS_READ_CONFIG_FILE_FAILED = 149;
constexpr DWORD kOpenConfigFileFlags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING;
// Larger files are no configuration files.
constexpr size_t kMaxConfigurationFileSize = 16 * 1024 * 1024;

CString Resource(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

}  // namespace

int32_t ChooseConfigurationFile(CString *path) {
  CString extension = Resource(IDS_CONFIG_FILE_EXTENSION);
  CString pattern = Resource(IDS_CONFIG_FILE_PATTERN);
  CString filter = Resource(IDS_CONFIG_FILE_FILTER);
  CFileDialog dialog(TRUE, extension, pattern, kOpenConfigFileFlags, filter);
  if (dialog.DoModal() != IDOK) return kCanceledErr;
  *path = dialog.GetPathName();
  return 0;
}

// The caller's pointer is written only on success, so it should start as null. On any error the
// half-opened session is destroyed here.
int32_t ReadConfigurationFile(const std::string &path, BaseStationConfigWin **session) {
  if (path.empty() || !session) return kParamErr;
  std::vector<uint8_t> bytes;
  // The detailed reason goes to stderr only; the caller gets kOpenErr for every kind of read
  // failure, a file over the size limit included.
  if (int error = ReadWholeFile(path.c_str(), kMaxConfigurationFileSize, &bytes); error != 0) {
    fprintf(stderr, "Wendock Utility: %s\n", WholeFileErrorText(path.c_str(), error).c_str());
    return kOpenErr;
  }
  auto opened = std::make_unique<BaseStationConfigWin>();
  int32_t err = opened->OpenConfigurationData(bytes.data(), bytes.size(), nullptr);
  // A protected file: the remembered password first, then the user's, until
  // one opens it or the user cancels. Continue without a password opens the
  // file without the secrets its protected part holds.
  WendockAssistant *assistant = GetWendockAssistant();
  // Runs only while the password is the problem; another error ends it and is returned. Without an
  // assistant nobody can be asked, and kWrongPasswordErr itself is returned.
  while (err == kWrongPasswordErr && assistant) {
    std::string password;
    if (int32_t asked = assistant->GetPasswordForSession(opened.get(), true, password); asked != 0) return asked;
    // An empty password with a result of 0 is the choice to continue without one. It is tried
    // once, and its result is final.
    if (password.empty()) {
      err = opened->OpenConfigurationDataWithoutSecrets(bytes.data(), bytes.size());
      break;
    }
    KVOwned text(KVStringCreateWithCString(nullptr, password.c_str(), kKVStringEncodingUTF8));
    err = opened->OpenConfigurationData(bytes.data(), bytes.size(), text.get());
  }
  if (err != 0) return err;
  *session = opened.release();
  return 0;
}

int32_t ImportConfigurationFileInto(CWnd *owner, BaseStationConfigWin *target, bool *applied) {
  *applied = false;
  CString path;
  if (ChooseConfigurationFile(&path) != 0) return kCanceledErr;
  BaseStationConfigWin *read = nullptr;
  int32_t err = ReadConfigurationFile(path.ToUtf8(), &read);
  // Takes ownership at once, so every way out below frees the session. It stays null if the read
  // failed.
  std::unique_ptr<BaseStationConfigWin> fileSession(read);
  KVTypeRef importable = nullptr;
  // Fills importable with the settings that need the user's decision. The reference belongs to
  // this function and is released through ownedImportable, which accepts null after a failure.
  if (err == 0) err = target->CopyTablesFrom(fileSession.get(), &importable);
  KVOwned ownedImportable(importable);
  if (err == 0 && importable && KVArrayGetCount(importable) > 0) {
    // Filled by the dialog with what the user ticked; the import receives just this dictionary.
    KVOwned chosen(KVDictionaryCreateMutable(nullptr, 0, &kKVTypeDictionaryKeyCallBacks,
                                             &kKVTypeDictionaryValueCallBacks));
    ImportDialog dialog(owner, target, fileSession.get(), importable, chosen.get());
    // OK with nothing ticked chooses nothing, and nothing is applied.
    if (dialog.DoModal() == IDOK && KVDictionaryGetCount(chosen.get()) > 0) {
      *applied = true;
      err = target->ImportSettings(chosen.get(), true);
    }
  } else if (err == 0) {
    // Nothing needs a decision, so all effective settings of the file are taken. If they cannot be
    // copied, the result is 0 with *applied still false.
    KVOwned settings(fileSession->CopyEffectiveSettings());
    if (settings.get()) {
      *applied = true;
      err = target->ImportSettings(settings.get(), true);
    }
  }
  // A refused setting stops the import; those applied before it stay pending.
  if (err != 0 && err != kCanceledErr) AlertById(IDS_READ_CONFIG_FILE_FAILED, 0, false);
  return err;
}
