// The editor of a setting that failed validation: its error text and the
// control that corrects it.
#include "app/layout/layout_manager.h"
#include "app/layout/layout_names.h"
#include "app/layout/layout_property_paths.h"
#include "core/kv/kv_array.h"
#include "station/catalog/catalog_lookup.h"
#include "station/session/base_station_config_win.h"

namespace {

constexpr int32_t kErrorTextLeft = 10;
constexpr int32_t kErrorTextGap = 12;
// A format string that receives the number of entries in the table.
constexpr UINT kEntriesString = 573;
constexpr int32_t kErrorEditorHoverStyle = 1;

}  // namespace

// True means that the setting is valid and nothing was added. Once an error text is shown the
// result is false, whether or not an editor could be added.
bool WDLayoutManager::AddValidationErrorEditor(const std::string &keyPath) {
  uint32_t code = CodeOfKeyPath(keyPath);
  if (session_ == nullptr) return false;
  bool valid = session_->ValidateSetting(code);
  std::string errorText;
  GetValidationError(code, &errorText, nullptr, nullptr);
  // A failed setting without a text adds no controls but still reports false.
  if (errorText.empty()) return valid;
  CString shown(errorText.c_str());
  // The error text is also the block's name, so two settings with the same message share one
  // block.
  AddTextBlockAt(errorText, shown, kErrorTextLeft, 0, false, false, false);
  cursorY_ += kErrorTextGap;
  const PropertyDescriptor *descriptor = nullptr;
  if (Catalog_GetDescriptor(code, &descriptor) != 0) return false;
  switch (descriptor->editorKind) {
    case EditorKind::SecretField: AddPasswordPropertyPair(keyPath, true); break;
    case EditorKind::TableList: {
      // The count stands in for an editor, as a table cannot be corrected in one control. A value
      // that is not an array gets the error text alone.
      KVTypeRef table = session_->GetValueAtPath(keyPath.c_str());
      if (!KVIsArray(table)) break;
      CString format, count;
      format.LoadString(kEntriesString);
      count.Format(format.GetString(), static_cast<int>(KVArrayGetCount(table)));
      AddPropertyLabeledText(keyPath, count, kErrorEditorHoverStyle);
      break;
    }
    default:
      AddPropertyControl(keyPath, static_cast<int32_t>(descriptor->editorKind), true, true,
                         kErrorEditorHoverStyle, false, CString());
      break;
  }
  return false;
}

bool WDLayoutManager::AddValidationErrorEditorByCode(uint32_t code) {
  return AddValidationErrorEditor(CodeName(code));
}
