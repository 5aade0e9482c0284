/*
 * Lists saved configurations and scanned networks together and reports the one selected. SetUpPage
 * undoes an earlier choice, builds the controls and calls Fill, which the list button calls again.
 * Fill collects both sources into entries_, sorts them and writes the rows; a row carries its
 * index into entries_, which SelectedEntry turns back into an entry. The list therefore has to be
 * emptied before entries_ changes, and saved configurations have to be added before scanned
 * networks, since an address already listed is skipped.
 */
#include "assistant/pages/select_network_page.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/page_texts.h"
#include "assistant/pages/radio_settings.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "core/text/text_hex.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/files/saved_configurations.h"
#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kHeaderSpace = 20;
constexpr int32_t kListLeft = 40;
constexpr int32_t kListExtraHeight = 6;
constexpr int32_t kListSpace = 8;
constexpr int32_t kButtonPadding = 20;
constexpr char kListName[] = "networkList";
constexpr char kButtonName[] = "networkListButton";

// "00:11:24:AB:CD:EF" for any MAC text that parses; empty otherwise.
std::string NormalizedMAC(const std::string &text) {
  uint8_t mac[6];
  if (text.empty() || TextToMACAddress(text.c_str(), text.size(), 6, mac) != 0) return std::string();
  // Six pairs of digits and five colons make 17 characters, plus the terminator.
  char normalized[18];
  MACAddressToText(mac, sizeof mac, normalized);
  return std::string(normalized);
}

// Copies the extracted text and frees the original. A missing or unreadable member gives an empty
// string, so callers cannot tell it from an empty one.
std::string TextMember(KVTypeRef dictionary, const char *key) {
  char *text = nullptr;
  if (KVExtractFormatted(dictionary, &text, "%ks:utf8", key) != 0 || !text) return std::string();
  std::string copy(text);
  free(text);
  return copy;
}

// An origin without a key gives null, at which FillListControl stops.
const char *SourceKey(int32_t origin) {
  if (origin == kOriginSavedConfiguration) return "kDeviceOriginConfigured.Base Station";
  if (origin == kOriginScannedNetwork) return "kDeviceOriginNetworkScanned";
  return nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(SelectNetworkPage, AssistantConfigPage)
  ON_BN_CLICKED(IDC_NETWORK_LIST_BUTTON, OnListButton)
END_MESSAGE_MAP()

SelectNetworkPage::SelectNetworkPage(uint32_t pageId)
    : AssistantConfigPage(pageId, IDD_ASSISTANT_PAGE), replace_(pageId == C("Repl")) {}

CString SelectNetworkPage::TopText() const {
  return replace_ ? LocalizedText(kPageTitlesTable, "ReplaceNetworkTopDescription")
                  : PageTextWithProduct(session, u"SelectNetworkTopDescription");
}

CString SelectNetworkPage::BottomText() const {
  return LocalizedText(kPageTitlesTable, "SelectNetworkBottomDescription");
}

bool SelectNetworkPage::SetUpPage() {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session) return false;
  AssistantConfigPage::SetUpPage();
  // Runs before the fill, which reads the session, so that the list is built from the state before
  // the last choice.
  TakeBackChosenEntry();
  layout.Reset();
  layout.AddTextBlockWithText(replace_ ? "ReplaceNetworkTopDescription" : "SelectNetworkTopDescription", TopText(),
                              false, false, false);
  layout.AddVerticalSpace(kHeaderSpace);
  const int32_t columnX = layout.ColumnX();
  const int32_t columnWidth = layout.ColumnWidth();
  layout.SetCursorX(kListLeft);
  // The list alone starts at x 40 and runs to the parent's right edge: a parent 500 wide gives it
  // 460. The layout's own column is put back right after it.
  layout.SetColumnWidth(layout.ParentWidth() - kListLeft);
  CListCtrl *list = layout.AddListControl(kListName, CString(), IDC_NETWORK_LIST);
  layout.SetCursorX(columnX);
  layout.SetColumnWidth(columnWidth);
  if (!list) return true;
  CRect place;
  list->GetWindowRect(&place);
  ScreenToClient(&place);
  list->MoveWindow(place.left, place.top, place.Width(), place.Height() + kListExtraHeight);
  // The layout does not know of the 6 pixels the list has just gained, so they are added to the
  // gap: 6 + 8 = 14.
  layout.AddVerticalSpace(kListExtraHeight + kListSpace);
  CRect inside;
  list->GetClientRect(&inside);
  list->InsertColumn(0, LocalizedText(kAssistantTextsTable, "name"), LVCFMT_LEFT, inside.Width() / 2);
  list->InsertColumn(1, GeneralText("settingMigrationSource"), LVCFMT_LEFT, inside.Width() / 2);
  layout.AddVerticalSpace(kListSpace);
  if (CButton *button = layout.AddPushButton(kButtonName, GeneralText("Rescan"), nullptr, IDC_NETWORK_LIST_BUTTON)) {
    CRect rect;
    button->GetWindowRect(&rect);
    ScreenToClient(&rect);
    // Lines the button's right edge up with the list's: with the list ending at 500, a button 75
    // wide moves to x 425.
    button->MoveWindow(place.right - rect.Width(), rect.top, rect.Width(), rect.Height());
  }
  saved_.reset();
  layout.AddBottomTextBlock("SelectNetworkBottomDescription", BottomText(), false, false);
  // Fill inverts this flag before using it, so the first fill runs with false and shows the
  // narrower list.
  showAll_ = true;
  Fill();
  // Cleared for the new visit; leaving with a scanned network sets it again.
  assistant->choiceFlag = false;
  return true;
}

void SelectNetworkPage::OnListButton() { Fill(); }

// Starts a scan, flips showAll_ and rebuilds entries_ and rows. An early return after the rows are
// cleared leaves the list empty and the button title as it was.
void SelectNetworkPage::Fill() {
  WendockAssistant *assistant = GetWendockAssistant();
  auto *list = dynamic_cast<CListCtrl *>(layout.FindControl(kListName));
  if (!assistant || !session || !list) return;
  // The rows hold indexes into entries_, so they are removed before the entries are.
  list->DeleteAllItems();
  assistant->ScanWirelessNetworks(true, this);
  showAll_ = !showAll_;
  entries_.clear();
  // Kept between presses of the button; SetUpPage and leaving the page drop it, and the next fill
  // reads it again.
  if (!saved_.get()) saved_.reset(ListSavedConfigurations(false));
  AddSavedConfigurations();
  if (!AddScannedNetworks(*assistant, replace_ ? showAll_ : true)) return;
  bool widened = false;
  // Widens at once when the narrow list found nothing. As entries_ is empty here, adding both
  // sources a second time cannot produce duplicates.
  if (replace_ && !showAll_ && entries_.empty()) {
    showAll_ = true;
    widened = true;
    AddSavedConfigurations();
    if (!AddScannedNetworks(*assistant, true)) return;
  }
  // The leading digit of the key decides first: "2Office", saved, comes before "3Attic", scanned.
  // Within a source the names order the entries, and equal keys keep the order in which they were
  // added.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const std::unique_ptr<Entry> &a, const std::unique_ptr<Entry> &b) { return a->sort < b->sort; });
  if (!FillListControl() || !replace_) return;
  // A list that widened by itself already shows everything, so the button offers another scan
  // instead of more choices.
  if (widened) {
    SetButtonTitle(GeneralText("Rescan"));
  } else {
    SetButtonTitle(LocalizedText(kPageTitlesTable, showAll_ ? "LessChoices" : "MoreChoices"));
  }
}

// The dictionary's keys are the stations' MAC texts and its values their listing records. A key
// that is no string, has no direct UTF-8 text or is already listed is passed over.
void SelectNetworkPage::AddSavedConfigurations() {
  const int32_t count = saved_.get() ? KVDictionaryGetCount(saved_.get()) : 0;
  std::vector<KVTypeRef> keys(count), values(count);
  if (count > 0) KVDictionaryGetKeysAndValues(saved_.get(), keys.data(), values.data());
  for (int32_t i = 0; i < count; ++i) {
    const char *macText = KVIsString(keys[i]) ? KVStringGetCStringPtr(keys[i], kKVStringEncodingUTF8) : nullptr;
    if (!macText || IsListed(macText)) continue;
    auto entry = std::make_unique<Entry>();
    entry->origin = kOriginSavedConfiguration;
    entry->name = TextMember(values[i], kSavedDeviceNameKey);
    // The entry holds its own reference, so the record outlives a reset of saved_.
    entry->dict.reset(KVRetain(values[i]));
    entry->address = NormalizedMAC(macText);
    entry->sort = "2" + entry->name;
    entries_.push_back(std::move(entry));
  }
}

// Two filters work apart: showAll_ governs the product check, and allNetworks whether a network
// needs a wireless profile on this computer. Returns false just when an entry's settings cannot be
// built.
bool SelectNetworkPage::AddScannedNetworks(WendockAssistant &assistant, bool allNetworks) {
  std::string ownText;
  uint8_t own[6] = {};
  const bool hasOwn = session->GetString(C("raMA"), ownText) == 0 &&
                      TextToMACAddress(ownText.c_str(), ownText.size(), 6, own) == 0;
  std::vector<BaseStation *> scanned;
  // Hands over the station's own address, or null when it is unknown.
  assistant.ListScannedBaseStations(false, scanned, hasOwn ? own : nullptr);
  const std::string namePath = AnyRadioPath(C("raNm"));
  for (BaseStation *record : scanned) {
    int32_t product = 0;
    // While showAll_ is false, records with a missing or zero syWD are skipped, on either page.
    if (!showAll_ && (record->GetIntProperty(C("syWD"), &product, kModeCurrent) != 0 || product == 0)) continue;
    std::string name, macText;
    if (record->GetStringAtPath(namePath.c_str(), &name, kModeCurrent) != 0 ||
        record->GetStringProperty(C("raMA"), &macText, kModeCurrent) != 0) {
      // An unreadable record ends the loop but not the fill: the entries gathered so far are still
      // shown.
      break;
    }
    if (!allNetworks && !assistant.HasWirelessProfile(name)) continue;
    // Drops networks that a saved configuration already stands for, and further records with the
    // same address.
    if (IsListed(macText)) continue;
    auto entry = std::make_unique<Entry>();
    entry->origin = kOriginScannedNetwork;
    entry->name = name;
    if (BuildNetworkSettings(record, entry->dict.out()) != 0) return false;
    entry->address = NormalizedMAC(macText);
    entry->sort = "3" + name;
    entries_.push_back(std::move(entry));
  }
  return true;
}

// Both sides are normalised first, so 00:11:24:ab:cd:ef matches an entry stored as
// 00:11:24:AB:CD:EF.
bool SelectNetworkPage::IsListed(const std::string &macText) const {
  const std::string address = NormalizedMAC(macText);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&address](const std::unique_ptr<Entry> &entry) { return entry->address == address; });
}

// Writes rows in the order of entries_, so it has to follow the sort. An entry without a name or a
// known source ends it, and the rows before that one stay.
bool SelectNetworkPage::FillListControl() {
  auto *list = dynamic_cast<CListCtrl *>(layout.FindControl(kListName));
  if (!list) return false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry &entry = *entries_[i];
    const char *sourceKey = SourceKey(entry.origin);
    if (entry.name.empty() || !sourceKey) return false;
    const int row = list->InsertItem(list->GetItemCount(), CString(entry.name.c_str()));
    if (row < 0) return false;
    // The index is stored rather than a pointer, which lets SelectedEntry check it against the
    // current entries.
    list->SetItemData(row, static_cast<DWORD_PTR>(i));
    list->SetItemText(row, 1, LocalizedText(kPageTitlesTable, sourceKey));
  }
  return true;
}

// Resizes the button to its new title and keeps the right edge in place: with that edge at 500 and
// a title 60 wide, the button becomes 60 + 20 = 80 wide and starts at 420.
void SelectNetworkPage::SetButtonTitle(const CString &title) {
  CWnd *button = layout.FindControl(kButtonName);
  if (!button) return;
  CRect rect;
  button->GetWindowRect(&rect);
  ScreenToClient(&rect);
  const int32_t width = WDLayoutManager::MeasureTextWidth(button, title, 0) + kButtonPadding;
  button->SetWindowText(title);
  button->MoveWindow(rect.right - width, rect.top, width, rect.Height());
}

// A missing list and a missing selection both give null. The pointer belongs to entries_ and ends
// with the next fill.
const SelectNetworkPage::Entry *SelectNetworkPage::SelectedEntry() const {
  auto *list = dynamic_cast<CListCtrl *>(layout.FindControl(kListName));
  const int row = list ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
  if (row < 0) return nullptr;
  const size_t index = static_cast<size_t>(list->GetItemData(row));
  return index < entries_.size() ? entries_[index].get() : nullptr;
}
