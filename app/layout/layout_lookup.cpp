// Finding registered controls by name, window id and property code.
#include <algorithm>
#include <array>

#include "app/layout/layout_manager.h"
#include "app/layout/layout_names.h"
#include "core/base/four_char_code.h"

using four_char_codes::C;

namespace {

struct TableButtonIds {
  uint32_t code;
  UINT add, remove, edit;
};

// GetTableButtonIds searches these rows by code. The row count is written out: a further row needs
// the 9 raised, and a count set too high would add zero-filled rows.
constexpr std::array<TableButtonIds, 9> kTableButtonIds{{
    {C("wdLs"), 28673, 28674, 28675},
    {C("acTa"), 28677, 28678, 28679},
    {C("tACL"), 28680, 28681, 28682},
    {C("pmTa"), 28689, 28690, 28691},
    {C("DRes"), 28693, 28694, 28695},
    {C("fire"), 28704, 28705, 28706},
    {C("6fwl"), 28707, 28708, 28709},
    {C("usrd"), 28710, 28711, 28712},
    {C("dDsk"), 29040, 29041, 29042},
}};

}  // namespace

// Takes the high byte first, so 0x64684267 becomes "dhBg". The result has four bytes whatever the
// code.
std::string CodeName(uint32_t code) {
  std::string name(4, '\0');
  for (int i = 0; i < 4; ++i) name[static_cast<size_t>(i)] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
  return name;
}

CWnd *WDLayoutManager::FindControl(const std::string &name) const {
  auto found = names_.find(name);
  return found == names_.end() ? nullptr : found->second;
}

bool WDLayoutManager::GetControlNameForId(UINT id, std::string *name) const {
  // The id is cheaper to compare than the name is to look up.
  for (const LayoutEntry &entry : registry_) {
    // The parent has a registry_ entry but none in names_, so it is passed over. So is an entry
    // whose name leads to another window, which ensures that the name returned finds this very
    // control.
    if (entry.window == parent_ || entry.window->GetDlgCtrlID() != id || FindControl(entry.name) != entry.window) {
      continue;
    }
    *name = entry.name;
    return true;
  }
  return false;
}

// Prefers the registered name of the control whose window id is the code, since that name may be
// longer than the code's four letters. CodeName is the fallback, so name is filled in even when no
// such control exists.
void WDLayoutManager::GetControlNameForCode(uint32_t code, std::string *name) const {
  if (!GetControlNameForId(code, name)) *name = CodeName(code);
}

CWnd *WDLayoutManager::FindControlForCode(uint32_t code) const {
  std::string name;
  GetControlNameForCode(code, &name);
  return FindControl(name);
}

// The suffix is added to the control's registered name, so companions are found even if that name
// isn't the bare code. The finders from FindLabel to FindIPv4NetworkPopup differ only in the
// suffix they pass.
CWnd *WDLayoutManager::FindCompanionForCode(uint32_t code, const char *suffix) const {
  std::string name;
  GetControlNameForCode(code, &name);
  return FindControl(name + suffix);
}

// A null suffix finds the control itself.
CWnd *WDLayoutManager::FindCompanion(const std::string &name, const char *suffix) const {
  return FindControl(suffix ? name + suffix : name);
}

CWnd *WDLayoutManager::FindLabel(uint32_t code) const {
  return FindCompanionForCode(code, kLabelSuffix);
}
CWnd *WDLayoutManager::FindErrorArrow(uint32_t code) const {
  return FindCompanionForCode(code, kErrorArrowSuffix);
}
CWnd *WDLayoutManager::FindVerifyLabel(uint32_t code) const {
  return FindCompanionForCode(code, kVerifyLabelSuffix);
}
CWnd *WDLayoutManager::FindVerifyField(uint32_t code) const {
  return FindCompanionForCode(code, kVerifySuffix);
}
CWnd *WDLayoutManager::FindAddButton(uint32_t code) const {
  return FindCompanionForCode(code, kAddButtonSuffix);
}
CWnd *WDLayoutManager::FindRemoveButton(uint32_t code) const {
  return FindCompanionForCode(code, kRemoveButtonSuffix);
}
CWnd *WDLayoutManager::FindImportButton(uint32_t code) const {
  return FindCompanionForCode(code, kImportButtonSuffix);
}
CWnd *WDLayoutManager::FindEditButton(uint32_t code) const {
  return FindCompanionForCode(code, kEditButtonSuffix);
}
CWnd *WDLayoutManager::FindTimeUnitPopup(uint32_t code) const {
  return FindCompanionForCode(code, kTimeSuffix);
}
CWnd *WDLayoutManager::FindIPv4NetworkPopup(uint32_t code) const {
  return FindCompanionForCode(code, kIPv4NetworkSuffix);
}
// The added kTextBlockSuffix keeps this text apart from the edit field that AddIPv4NetworkFields
// registers under a name ending in the third-octet suffix alone.
CWnd *WDLayoutManager::FindIPv4ThirdOctetText(uint32_t code) const {
  return FindCompanionForCode(code, (std::string(kIPv4ThirdOctetSuffix) + kTextBlockSuffix).c_str());
}

CWnd *WDLayoutManager::FindTextBlock(const std::string &key, bool duplicate) const {
  std::string name = key + kTextBlockSuffix;
  if (duplicate) name += kDuplicateSuffix;
  return FindControl(name);
}

// Tries the control itself first, then its companions in the order listed, and returns the first
// one found. Time unit and IPv4 companions aren't among them.
CWnd *WDLayoutManager::FindAnyControlForCode(uint32_t code) const {
  static constexpr const char *kSuffixes[] = {"",
                                              kLabelSuffix,
                                              kErrorArrowSuffix,
                                              kVerifyLabelSuffix,
                                              kVerifySuffix,
                                              kAddButtonSuffix,
                                              kRemoveButtonSuffix,
                                              kImportButtonSuffix,
                                              kEditButtonSuffix};
  for (const char *suffix : kSuffixes) {
    if (CWnd *window = FindCompanionForCode(code, suffix)) return window;
  }
  return nullptr;
}

// Searches registry_ rather than names_, so it can also find the parent's own entry. The caller
// gets a copy, left untouched on false.
bool WDLayoutManager::FindEntry(const std::string &name, LayoutEntry *entry) const {
  auto found = std::find_if(registry_.begin(), registry_.end(),
                            [&](const LayoutEntry &candidate) { return candidate.name == name; });
  if (found == registry_.end()) return false;
  *entry = *found;
  return true;
}

// Only the part after the last period counts: "a.b.dhBg" passes as dhBg, while Line, Time and Unit
// are refused although they have four letters too.
bool WDLayoutManager::IsPropertyControlName(const std::string &name) {
  size_t dot = name.rfind('.');
  std::string last = dot == std::string::npos ? name : name.substr(dot + 1);
  return last.size() == 4 && last != "Line" && last != "Time" && last != "Unit";
}

// A code without a row leaves the outputs as they were, so callers need to set them beforehand.
void WDLayoutManager::GetTableButtonIds(uint32_t code, UINT *add, UINT *remove, UINT *edit) {
  for (const TableButtonIds &ids : kTableButtonIds) {
    if (ids.code != code) continue;
    *add = ids.add;
    *remove = ids.remove;
    *edit = ids.edit;
    return;
  }
}
