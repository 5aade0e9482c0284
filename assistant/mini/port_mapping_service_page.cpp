/*
 * Runs the assistant step that picks a service and its ports for one port mapping. The popup and
 * the four port fields follow each other: choosing a service fills the fields, and UpdateButtons
 * chooses the popup item that matches the fields. UpdateButtons also validates the fields, sets
 * result and enables Next; OnWizardNext stores the fields only when result is set. While
 * selecting_ is true UpdateButtons does nothing, so that fields filled one after another are
 * judged once, when all are in place.
 */
#include <array>

#include "app/layout/layout_ipv4_text.h"
#include "app/layout/layout_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant.h"
#include "assistant/mini/port_mapping_pages.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "core/text/range_list.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/model/table_conversions.h"
#include "station/session/base_station_config_win.h"
#include "station/validation/port_conflicts.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_SEPARATOR_ITEM = 228;
constexpr UINT IDS_CUSTOM_ITEM = 198;
// Where the first error goes, below the last port field.
constexpr int32_t kErrorsBelowFields = 8;
constexpr int32_t kErrorTextDrop = 12;
constexpr uint32_t kLastHost = 254;

// The four port fields and their keys, in the order they are loaded.
struct PortField {
  UINT id;
  const char *key;
};
constexpr std::array<PortField, 4> kPortFields{{{IDC_PORT_MAP_TCP_PUBLIC, "tcpPublicPorts"},
                                                {IDC_PORT_MAP_UDP_PUBLIC, "udpPublicPorts"},
                                                {IDC_PORT_MAP_TCP_PRIVATE, "tcpPrivatePorts"},
                                                {IDC_PORT_MAP_UDP_PRIVATE, "udpPrivatePorts"}}};

// Gives an empty string for every failure: no dictionary, no such key, a value that is not a
// string, or a failed copy. FillPorts(nullptr) relies on this to empty the fields. The buffer from
// KVStringCopyUTF8 is freed here once copied.
std::string TextIn(KVTypeRef dictionary, const char *key) {
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  KVTypeRef value = KVIsDictionary(dictionary) ? KVDictionaryGetValue(dictionary, name.get()) : nullptr;
  if (!KVIsString(value)) return std::string();
  char *text = nullptr;
  if (KVStringCopyUTF8(value, &text) != 0) return std::string();
  std::string copy(text ? text : "");
  free(text);
  return copy;
}

// Falls back to the raw type when the table has no text for it. The popup, the description stored
// by OnServiceChanged and the lookup in BuildLayout use this same text, so they must change
// together.
CString ServiceName(KVTypeRef service) {
  const std::string type = TextIn(service, "type");
  CString name;
  if (GetLocalizedString(kAssistantTextsTable, type.c_str(), &name) != kStringFound)
    name = CString(type.c_str());
  return name;
}

}  // namespace

BEGIN_MESSAGE_MAP(FirewallMiniAssistantServicePage, MiniAssistantPage)
ON_CBN_SELCHANGE(IDC_PORT_MAP_SERVICE, OnServiceChanged)
END_MESSAGE_MAP()

FirewallMiniAssistantServicePage::FirewallMiniAssistantServicePage(BaseStationConfigWin *session)
    : MiniAssistantPage(session, IDD_MINI_PAGE) {}

uint32_t FirewallMiniAssistantServicePage::GetPageCode() const {
  return C("FWSe");
}

uint32_t FirewallMiniAssistantServicePage::GetNextPageCode() const {
  return C("FWDe");
}

int FirewallMiniAssistantServicePage::ServiceCount() const {
  return services_.get() ? KVArrayGetCount(services_.get()) : 0;
}

KVTypeRef FirewallMiniAssistantServicePage::Service(int index) const {
  return index >= 0 && index < ServiceCount() ? KVArrayGetValueAtIndex(services_.get(), index) : nullptr;
}

bool FirewallMiniAssistantServicePage::BuildLayout() {
  // The context holds the index of the edited entry; CheckDuplicates needs it to leave that entry
  // out. Without it the page is left unbuilt, yet true is returned.
  if (!owner || !owner->settings || !KVIsNumber(owner->context)) return true;
  KVNumberGetValue(owner->context, kKVNumberSInt32Type, &entryIndex_);
  layout.Reset();
  tcpError_.clear();
  udpError_.clear();
  services_.reset(Settings_CreateDefaultServiceMappings());
  if (!services_.get()) return true;
  // The fields load without validating each step; UpdateButtons runs once.
  selecting_ = true;
  layout.AddTextBlock("Firewall.PortHost.Intro", true, false, false);
  layout.AddVerticalSpace(5);
  CString label;
  SharedResourceWrangler::FindString("type", &label);
  CComboBox *popup = layout.AddLabeledPopup("type", label, true, nullptr, IDC_PORT_MAP_SERVICE, false);
  // The popup's order is fixed: the CustomService text, a separator, the services, custom.
  // kFirstServiceItem has to equal the two items before the services; with five services, for
  // example, they take items 2 to 6 and custom is item 7, which is kFirstServiceItem +
  // ServiceCount().
  if (popup) {
    CString separator, custom;
    separator.LoadString(IDS_SEPARATOR_ITEM);
    custom.LoadString(IDS_CUSTOM_ITEM);
    popup->AddString(LocalizedText(kAssistantTextsTable, "CustomService"));
    popup->AddString(separator);
    for (int i = 0; i < ServiceCount(); ++i) popup->AddString(ServiceName(Service(i)));
    popup->AddString(custom);
  }
  AddControl(IDC_PORT_MAP_TCP_PUBLIC, "tcpPublicPorts", kMiniEditorTextField, kMiniTextFree);
  AddControl(IDC_PORT_MAP_UDP_PUBLIC, "udpPublicPorts", kMiniEditorTextField, kMiniTextFree);
  AddControl(IDC_PORT_MAP_PRIVATE_ADDRESS, "hosts", kMiniEditorTextField, kMiniTextFree);
  AddControl(IDC_PORT_MAP_TCP_PRIVATE, "tcpPrivatePorts", kMiniEditorTextField, kMiniTextFree);
  AddControl(IDC_PORT_MAP_UDP_PRIVATE, "udpPrivatePorts", kMiniEditorTextField, kMiniTextFree);

  int item = 0;
  const std::string description = SettingText("description");
  // Compares shown names, because OnServiceChanged stores the shown name as description. The item
  // chosen here is provisional: UpdateButtons at the end of this method picks again by the ports.
  for (int i = 0; popup && !description.empty() && i < ServiceCount(); ++i) {
    if (ServiceName(Service(i)).ToUtf8() == description) {
      item = kFirstServiceItem + i;
      break;
    }
  }
  SelectItem(item);

  LoadTextControl(IDC_PORT_MAP_TCP_PUBLIC, "tcpPublicPorts");
  LoadTextControl(IDC_PORT_MAP_UDP_PUBLIC, "udpPublicPorts");
  KVTypeRef hosts = GetSettingValue("hosts");
  if (KVIsArray(hosts) && KVArrayGetCount(hosts) > 0) {
    char *text = nullptr;
    if (KVStringCopyUTF8(KVArrayGetValueAtIndex(hosts, 0), &text) == 0) {
      SetControlText(IDC_PORT_MAP_PRIVATE_ADDRESS, text);
    }
    free(text);
  } else {
    // The host after the DHCP range, when there is one.
    std::string begin, end;
    uint32_t first = 0, last = 0;
    if (session && session->GetString(C("dhBg"), begin) == 0 && session->GetString(C("dhEn"), end) == 0 &&
        ParseIPv4Text(begin, &first) && ParseIPv4Text(end, &last) && Octet(last, 3) + 1 <= kLastHost) {
      SetControlText(IDC_PORT_MAP_PRIVATE_ADDRESS,
                     IPv4Text((first & ~uint32_t{0xFF}) | (Octet(last, 3) + 1)).c_str());
    }
  }
  LoadTextControl(IDC_PORT_MAP_TCP_PRIVATE, "tcpPrivatePorts");
  LoadTextControl(IDC_PORT_MAP_UDP_PRIVATE, "udpPrivatePorts");
  selecting_ = false;
  UpdateButtons();
  return true;
}

// SetCurSel sends no CBN_SELCHANGE, so UpdateButtons can call this without running
// OnServiceChanged again. lastItem_ follows so that a refused choice can be put back.
void FirewallMiniAssistantServicePage::SelectItem(int item) {
  auto *popup = dynamic_cast<CComboBox *>(GetDlgItem(IDC_PORT_MAP_SERVICE));
  if (!popup) return;
  popup->SetCurSel(item);
  lastItem_ = item;
}

void FirewallMiniAssistantServicePage::FillPorts(KVTypeRef service) {
  for (const PortField &field : kPortFields) SetControlText(field.id, TextIn(service, field.key).c_str());
}

void FirewallMiniAssistantServicePage::OnServiceChanged() {
  auto *popup = dynamic_cast<CComboBox *>(GetDlgItem(IDC_PORT_MAP_SERVICE));
  if (!popup) return;
  const int item = popup->GetCurSel();
  // The first item and the separator are not services, and GetCurSel gives -1 without a selection;
  // in each case the previous item comes back and the fields stay as they are.
  if (item < kFirstServiceItem) {
    SelectItem(lastItem_);
    return;
  }
  lastItem_ = item;
  if (KVTypeRef service = Service(item - kFirstServiceItem)) {
    // Filling four fields passes through mixed states, such as the new TCP ports beside the old
    // UDP ports; selecting_ keeps those from being validated or matched.
    selecting_ = true;
    StoreString("description", ServiceName(service).ToUtf8().c_str());
    FillPorts(service);
    selecting_ = false;
  } else {
    // The custom item empties the fields. UpdateButtons then finds all four empty and moves the
    // popup back to item 0.
    FillPorts(nullptr);
  }
  UpdateButtons();
}

// Compares the texts exactly, so "80, 443" does not match a service that lists "80,443". The first
// equal service wins. Four empty fields match nothing, even if a service had no ports.
int FirewallMiniAssistantServicePage::MatchingService() const {
  bool allEmpty = true;
  for (const PortField &field : kPortFields) allEmpty = allEmpty && ControlText(field.id).empty();
  if (allEmpty) return -1;
  for (int i = 0; i < ServiceCount(); ++i) {
    bool equal = true;
    for (const PortField &field : kPortFields) {
      equal = equal && TextIn(Service(i), field.key) == ControlText(field.id);
    }
    if (equal) return i;
  }
  return -1;
}

void FirewallMiniAssistantServicePage::UpdateButtons() {
  if (selecting_) return;
  bool allEmpty = true;
  for (const PortField &field : kPortFields) allEmpty = allEmpty && ControlText(field.id).empty();
  if (allEmpty) {
    RemoveErrors();
    result = 0;
    SelectItem(0);
  } else {
    result = Validate();
    const int match = MatchingService();
    if (match < 0) {
      SelectItem(kFirstServiceItem + ServiceCount());
    } else {
      if (!GetSettingValue("description")) StoreString("description", TextIn(Service(match), "type").c_str());
      SelectItem(kFirstServiceItem + match);
    }
  }
  SetWizardButtons(result ? PSWIZB_NEXT : 0);
}

void FirewallMiniAssistantServicePage::RemoveErrors() {
  for (const char *name : {"tcpError", "udpError"}) {
    layout.RemoveControl(std::string(name) + kTextBlockSuffix);
    layout.RemoveErrorArrow(name);
  }
  tcpError_.clear();
  udpError_.clear();
}

// False means the ports cannot be accepted and no message explains it, for instance when the
// public and private lists do not correspond. A port conflict with a known text returns true and
// hands back its key in errorKey, so that Validate can show it. A protocol with an empty side has
// nothing to check.
bool FirewallMiniAssistantServicePage::CheckProtocol(bool tcp, std::string *errorKey) {
  const std::string publicPorts = ControlText(tcp ? IDC_PORT_MAP_TCP_PUBLIC : IDC_PORT_MAP_UDP_PUBLIC);
  const std::string privatePorts = ControlText(tcp ? IDC_PORT_MAP_TCP_PRIVATE : IDC_PORT_MAP_UDP_PRIVATE);
  if (publicPorts.empty() || privatePorts.empty()) return true;
  if (CheckRangeListsCorrespond(publicPorts.c_str(), privatePorts.c_str()) != 0) return false;
  BaseStationHandle *handle = session ? session->GetHandle() : nullptr;
  if (!handle) return false;
  const char *key = nullptr;
  const int32_t err = tcp ? Settings_CheckTCPPortConflict(handle->model, publicPorts.c_str(), &key)
                          : Settings_CheckUDPPortConflict(handle->model, publicPorts.c_str(), &key);
  if (err == kInUseErr && key) *errorKey = key;
  return err == 0 || err == kInUseErr;
}

bool FirewallMiniAssistantServicePage::CheckDuplicates() {
  KVTypeRef firewall = session ? session->GetValue(C("fire")) : nullptr;
  KVTypeRef entries = KVIsDictionary(firewall) ? KVDictionaryGetValue(firewall, KVSTR("entries")) : nullptr;
  if (!KVIsArray(entries)) return false;
  const std::string tcpPorts = ControlText(IDC_PORT_MAP_TCP_PUBLIC);
  const std::string udpPorts = ControlText(IDC_PORT_MAP_UDP_PUBLIC);
  // The edited entry is skipped, or its own ports would count as duplicates. The first conflict
  // for each protocol is enough; later entries do not replace the message.
  for (int32_t i = 0; i < KVArrayGetCount(entries); ++i) {
    if (i == entryIndex_) continue;
    KVTypeRef entry = KVArrayGetValueAtIndex(entries, i);
    const std::string entryTcp = TextIn(entry, "tcpPublicPorts");
    const std::string entryUdp = TextIn(entry, "udpPublicPorts");
    if (tcpError_.empty() && !entryTcp.empty() &&
        CheckRangeListConflicts(tcpPorts.c_str(), entryTcp.c_str()) == kInUseErr) {
      tcpError_ = GeneralText("duplicatePortMapping").ToUtf8();
    }
    if (udpError_.empty() && !entryUdp.empty() &&
        CheckRangeListConflicts(udpPorts.c_str(), entryUdp.c_str()) == kInUseErr) {
      udpError_ = GeneralText("duplicatePortMapping").ToUtf8();
    }
  }
  return true;
}

// Returns 1 when the step is complete. Some refusals are silent: a bad address, a malformed port
// list or no complete pair just leave Next disabled, while conflicts and duplicates also get an
// arrow and a text.
int FirewallMiniAssistantServicePage::Validate() {
  RemoveErrors();
  if (CWnd *last = GetDlgItem(IDC_PORT_MAP_UDP_PRIVATE)) {
    CRect rect;
    last->GetWindowRect(&rect);
    ScreenToClient(&rect);
    layout.SetCursorY(rect.bottom + kErrorsBelowFields);
  }
  uint32_t address = 0;
  if (!ParseIPv4Text(ControlText(IDC_PORT_MAP_PRIVATE_ADDRESS), &address) || address == 0) return 0;
  // Every filled port field, even one without its counterpart, is stored.
  for (const PortField &field : kPortFields) {
    const std::string ports = ControlText(field.id);
    if (!ports.empty() && !IsPortRangeList(ports.c_str())) return 0;
  }
  const bool tcpFilled =
      !ControlText(IDC_PORT_MAP_TCP_PUBLIC).empty() && !ControlText(IDC_PORT_MAP_TCP_PRIVATE).empty();
  const bool udpFilled =
      !ControlText(IDC_PORT_MAP_UDP_PUBLIC).empty() && !ControlText(IDC_PORT_MAP_UDP_PRIVATE).empty();
  if (!tcpFilled && !udpFilled) return 0;
  std::string tcpKey, udpKey;
  if (!CheckProtocol(true, &tcpKey) || !CheckProtocol(false, &udpKey)) return 0;
  if (!tcpKey.empty()) tcpError_ = LocalizedText(kAssistantTextsTable, tcpKey.c_str()).ToUtf8();
  if (!udpKey.empty()) udpError_ = LocalizedText(kAssistantTextsTable, udpKey.c_str()).ToUtf8();
  if (tcpError_.empty() && udpError_.empty() && !CheckDuplicates()) return 0;
  if (tcpError_.empty() && udpError_.empty()) return 1;
  if (!tcpError_.empty()) AddErrorArrowBeside(IDC_PORT_MAP_TCP_PUBLIC, IDC_PORT_MAP_TCP_ARROW, "tcpError");
  if (!udpError_.empty()) AddErrorArrowBeside(IDC_PORT_MAP_UDP_PUBLIC, IDC_PORT_MAP_UDP_ARROW, "udpError");
  layout.AddVerticalSpace(kErrorTextDrop);
  // Both protocols can get an arrow, but there is one text, and TCP's comes first.
  const std::string &text = tcpError_.empty() ? udpError_ : tcpError_;
  layout.AddTextBlockWithText(tcpError_.empty() ? "udpError" : "tcpError", CString(text.c_str()), false,
                              false, false);
  return 0;
}

LRESULT FirewallMiniAssistantServicePage::OnWizardNext() {
  if (result) {
    StoreTextControl(IDC_PORT_MAP_TCP_PUBLIC, "tcpPublicPorts");
    StoreTextControl(IDC_PORT_MAP_UDP_PUBLIC, "udpPublicPorts");
    // The settings hold hosts as an array, so the one address is wrapped in an array, which
    // BuildLayout reads back from index 0.
    KVOwned hosts;
    if (KVCreateFormatted(nullptr, hosts.out(), "[%s]", ControlText(IDC_PORT_MAP_PRIVATE_ADDRESS).c_str()) ==
            0 &&
        owner && owner->settings) {
      KVDictionarySetValue(owner->settings, KVSTR("hosts"), hosts.get());
    }
    StoreTextControl(IDC_PORT_MAP_TCP_PRIVATE, "tcpPrivatePorts");
    StoreTextControl(IDC_PORT_MAP_UDP_PRIVATE, "udpPrivatePorts");
  }
  return MiniAssistantPage::OnWizardNext();
}
