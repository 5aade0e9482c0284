// The builders of IPv4 address parts: the private-network popup with its
// third-octet and host fields, the network prefix with a host field, the
// DHCP range line and two address fields side by side.
#include <cstdio>

#include "app/display/property_texts.h"
#include "app/fields/filtered_edit_text.h"
#include "app/layout/layout_compound_ids.h"
#include "app/layout/layout_ipv4_text.h"
#include "app/layout/layout_manager.h"
#include "app/layout/layout_names.h"
#include "app/layout/layout_property_paths.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_table_ids.h"
#include "station/common/station_errors.h"
#include "station/session/base_station_config_win.h"

using four_char_codes::C;

namespace {

// The network row measured from its left edge x: popup to x+68, period from x+72 to x+82, third
// octet field from x+86 to x+122, second period from x+126 to x+136, last part at x+140.
// AddIPv4HostFields builds on the same widths.
constexpr int32_t kNetworkPopupWidth = 68;
constexpr int32_t kNetworkPopupHeight = 26;
constexpr int32_t kPopupLabelOffset = 4;
constexpr int32_t kPartGap = 4;
constexpr int32_t kDotWidth = 10;
constexpr int32_t kDotTop = 4;
constexpr int32_t kDotBottom = 21;
constexpr int32_t kOctetFieldWidth = 36;
constexpr int32_t kOctetFieldHeight = 20;
constexpr int32_t kOctetDigits = 3;
constexpr int32_t kNetworkRowAdvance = 28;
constexpr int32_t kHostFieldGap = 2;
constexpr int32_t kHostFieldRise = 3;
constexpr int32_t kValueTextHeight = 17;
constexpr int32_t kFieldPairGap = 8;
constexpr int32_t kAddressDigits = 15;
constexpr int32_t kNoHoverStyle = 0;
// The private networks of the network popup, by string resource, with the
// first two octets as item data.
constexpr struct {
  UINT stringId;
  // Compared with address >> 16 in LoadIPv4NetworkFields: 192.168.x.x gives (192 << 8) | 168 =
  // 49320.
  uint32_t firstOctets;
} kPrivateNetworks[] = {{513, (10u << 8) | 0}, {557, (172u << 8) | 16}, {558, (192u << 8) | 168}};

CString Decimal(uint32_t value) {
  return CString(std::to_string(value).c_str());
}

CString Formatted(const char *format, uint32_t a, uint32_t b, uint32_t c = 0) {
  char text[32];
  snprintf(text, sizeof text, format, a, b, c);
  return CString(text);
}

CString RangeText(uint32_t first, uint32_t last) {
  CString format;
  GetLocalizedString(kGeneralTextsTable, "GenericNumberToGenericNumber", &format);
  return FormatLocalized(format.GetString(), static_cast<int>(first), static_cast<int>(last));
}

}  // namespace

// Makes one three-digit decimal field and registers it under name. An id of -1 becomes an
// automatic id in ResolveId; other values are the window id as they stand, by which
// LoadIPv4NetworkFields and ComposeIPv4Address reach the field.
CEdit *WDLayoutManager::AddOctetField(const std::string &name, int32_t left, int32_t top, int32_t id,
                                      const CString &text) {
  auto *field = new FilteredEditText;
  field->SetFilter(kFilterDecimal);
  field->lengthLimit = kOctetDigits;
  CRect place(left, top, left + kOctetFieldWidth, top + kOctetFieldHeight);
  if (!field->CreateEx(WS_EX_CLIENTEDGE, u"EDIT", u"", WS_CHILD | WS_TABSTOP, place, parent_,
                       ResolveId(id))) {
    delete field;
    return nullptr;
  }
  // The field was created without WS_VISIBLE; Adopt gives it the parent's font and then shows it.
  Adopt(field);
  field->SetWindowText(text);
  RegisterControl(field, kControlNumberField, name);
  return field;
}

// Puts a period, the third octet as plain text and another period to the right of prefixRight, and
// returns the right edge of the second period. With prefixRight 100 and octetWidth 36 the periods
// start at 104 and 158, the octet at 118, and the result is 168. The cursor is restored, so moving
// to the next row is left to the caller.
int32_t WDLayoutManager::AddThirdOctetTexts(const std::string &name, int32_t prefixRight, int32_t top,
                                            uint32_t thirdOctet, int32_t octetWidth) {
  int32_t saved = cursorY_;
  int32_t left = prefixRight + kPartGap;
  AddTextBlockInRect(name + "x1", u".", CRect(left, top, left + kDotWidth, top + kValueTextHeight), false);
  left += kDotWidth + kPartGap;
  AddTextBlockInRect(name + kIPv4ThirdOctetSuffix, Decimal(thirdOctet),
                     CRect(left, top, left + octetWidth, top + kValueTextHeight), false);
  left += octetWidth + kPartGap;
  AddTextBlockInRect(name + "x2", u".", CRect(left, top, left + kDotWidth, top + kValueTextHeight), false);
  cursorY_ = saved;
  return left + kDotWidth;
}

// Builds popup, period, third octet field, period and then a host field or, for bsGD, the DHCP
// range as text. The controls are named after the display text, not the code, and a name already
// registered gives null. Once the popup exists it is returned even when a later part can't be
// made, so a non-null result doesn't prove a complete row.
CComboBox *WDLayoutManager::AddIPv4NetworkFields(uint32_t code, bool load, int32_t popupId,
                                                 int32_t thirdOctetId, int32_t hostId) {
  CString displayText;
  if (parent_ == nullptr || PropertyDisplayName(code, &displayText, ProductId()) != 0 ||
      displayText.IsEmpty())
    return nullptr;
  std::string name = displayText.ToUtf8();
  if (FindControl(name) != nullptr) return nullptr;
  int32_t y = cursorY_;
  CRect popupRect(columnX_, y, columnX_ + kNetworkPopupWidth, y + kNetworkPopupHeight);
  CComboBox *popup = AddPopup(name, true, &popupRect, popupId, false);
  if (popup == nullptr) return nullptr;
  for (const auto &network : kPrivateNetworks) {
    CString text;
    text.LoadString(network.stringId);
    // ComposeIPv4Address puts its own period after the popup's text, so one left at the end of the
    // string would be doubled.
    if (text.Right(1) == u".") text = text.Left(text.GetLength() - 1);
    int index = popup->AddString(text);
    if (index >= 0) popup->SetItemData(index, network.firstOctets);
  }
  AddSettingLabelAt(name + kLabelSuffix, displayText, kPopupLabelOffset, -1, kNoHoverStyle);

  int32_t dotLeft = popupRect.right + kPartGap;
  AddTextBlockInRect(name + "period1", u".", CRect(dotLeft, y + kDotTop, dotLeft + kDotWidth, y + kDotBottom),
                     false);
  cursorY_ = y;
  CEdit *third = AddOctetField(name + kIPv4ThirdOctetSuffix, dotLeft + kDotWidth + kPartGap, y + 1,
                               thirdOctetId, CString());
  if (third == nullptr) return popup;
  int32_t secondDot = RectInParent(third).right + kPartGap;
  AddTextBlockInRect(name + "period2", u".",
                     CRect(secondDot, y + kDotTop, secondDot + kDotWidth, y + kDotBottom), false);
  cursorY_ = y;

  std::string begin, end;
  uint32_t first = 0, last = 0;
  // Both ends of the range must be readable before the last part is added. Otherwise the row ends
  // after the second period, with no values loaded and the cursor still at its top.
  if (session_ == nullptr ||
      session_->GetStringAtPath(SiblingKeyPath(CodeName(code), C("dhBg")).c_str(), &begin) != 0 ||
      session_->GetStringAtPath(SiblingKeyPath(CodeName(code), C("dhEn")).c_str(), &end) != 0 ||
      !ParseIPv4Text(begin, &first) || !ParseIPv4Text(end, &last)) {
    return popup;
  }
  int32_t partLeft = secondDot + kDotWidth + kPartGap;
  if (code != C("bsGD")) {
    AddOctetField(name + kIPv4HostSuffix, partLeft, y + 1, hostId, CString());
    cursorY_ = y + kNetworkRowAdvance;
    if (load) LoadIPv4NetworkFields(code, popupId, thirdOctetId, hostId);
    return popup;
  }
  // Measured with two three-digit numbers, so the width is the same whatever range is shown.
  int32_t rangeWidth = MeasureTextWidth(parent_, RangeText(254, 255), 0);
  AddTextBlockInRect(name + kRangeSuffix, RangeText(Octet(first, 3), Octet(last, 3)),
                     CRect(partLeft, y + kDotTop, partLeft + rangeWidth, y + kDotBottom), false);
  cursorY_ = y;
  std::string guest;
  uint32_t guestAddress = 0;
  if (session_->GetStringAtPath(NameForCode(code).c_str(), &guest) != 0 ||
      !ParseIPv4Text(guest, &guestAddress))
    return popup;
  cursorY_ = y + kNetworkRowAdvance;
  if (load) LoadIPv4NetworkFields(code, popupId, thirdOctetId, hostId);
  return popup;
}

int32_t WDLayoutManager::LoadIPv4NetworkFields(uint32_t code, int32_t popupId, int32_t thirdOctetId,
                                               int32_t hostId) {
  if (session_ == nullptr || parent_ == nullptr) return kBadArgumentErr;
  std::string text;
  int32_t err = session_->GetStringAtPath(NameForCode(code).c_str(), &text);
  if (err != 0) return err;
  uint32_t address = 0;
  if (!ParseIPv4Text(text, &address)) return kNotConvertibleErr;
  if (auto *popup = dynamic_cast<CComboBox *>(parent_->GetDlgItem(static_cast<UINT>(popupId)))) {
    int chosen = 0;
    for (int i = 0; i < popup->GetCount(); ++i) {
      if (popup->GetItemData(i) == (address >> 16)) chosen = i;
    }
    popup->SetCurSel(chosen);
  }
  if (CWnd *third = parent_->GetDlgItem(static_cast<UINT>(thirdOctetId)))
    third->SetWindowText(Decimal(Octet(address, 2)));
  // For bsGD the row has no host field; its last part is the range text.
  if (code != C("bsGD")) {
    if (CWnd *host = parent_->GetDlgItem(static_cast<UINT>(hostId)))
      host->SetWindowText(Decimal(Octet(address, 3)));
  }
  RememberShown(code);
  return 0;
}

CEdit *WDLayoutManager::AddIPv4HostFields(const std::string &labelKey, const std::string &name,
                                          uint32_t address, bool separateThirdOctet, int32_t hostId,
                                          int32_t hoverStyle) {
  if (parent_ == nullptr) return nullptr;
  CString label;
  SharedResourceWrangler::FindString(labelKey.c_str(), &label);
  CString prefix = separateThirdOctet
                       ? Formatted("%u.%u", Octet(address, 0), Octet(address, 1))
                       : Formatted("%u.%u.%u.", Octet(address, 0), Octet(address, 1), Octet(address, 2));
  // A last octet of 0 counts as no host yet and leaves the field empty.
  CString hostText = Octet(address, 3) == 0 ? CString() : Decimal(Octet(address, 3));
  CStatic *network = AddLabeledValue(-1, name + kIPv4NetworkSuffix, label, prefix, hoverStyle);
  if (network == nullptr) return nullptr;
  int32_t saved = cursorY_;
  CRect prefixRect = RectInParent(network);
  int32_t hostLeft = prefixRect.right + kHostFieldGap;
  if (separateThirdOctet) {
    // Under the network popup row of the range's beginning: each part as
    // wide as the control above it, so the dots and the host fields line up.
    network->MoveWindow(prefixRect.left, prefixRect.top, kNetworkPopupWidth, prefixRect.Height());
    // For a row starting at x the host field comes out at x+140, the offset AddIPv4NetworkFields
    // uses too.
    hostLeft = AddThirdOctetTexts(name, prefixRect.left + kNetworkPopupWidth, prefixRect.top, Octet(address, 2),
                                  kOctetFieldWidth) +
               kPartGap;
  }
  CEdit *host = AddOctetField(name, hostLeft, prefixRect.top - kHostFieldRise, hostId, hostText);
  cursorY_ = saved;
  return host;
}

// Reads bsRM and the dhBg to dhEn range from beside the property, then shows the property's
// address through AddIPv4HostFields. Returns null with nothing built if the control exists already
// or one of these values can't be read.
CEdit *WDLayoutManager::AddIPv4HostProperty(uint32_t code, bool /*load*/, int32_t hoverStyle) {
  std::string name = CodeName(code);
  int32_t sharing = 0;
  if (session_ == nullptr || FindControl(name) != nullptr ||
      session_->GetIntAtPath(SiblingKeyPath(name, C("bsRM")).c_str(), &sharing) != 0) {
    return nullptr;
  }
  std::string beginText, endText, ownText;
  uint32_t begin = 0, end = 0, address = 0;
  if (session_->GetStringAtPath(SiblingKeyPath(name, C("dhBg")).c_str(), &beginText) != 0 ||
      session_->GetStringAtPath(SiblingKeyPath(name, C("dhEn")).c_str(), &endText) != 0 ||
      !ParseIPv4Text(beginText, &begin) || !ParseIPv4Text(endText, &end) ||
      session_->GetStringAtPath(name.c_str(), &ownText) != 0) {
    return nullptr;
  }
  bool unset = ownText.empty() || ownText == "0.0.0.0";
  if (unset && sharing == 0 && (code == C("nDMZ") || code == C("bsGD"))) {
    address = begin & ~uint32_t{0xFF};
  } else if (!ParseIPv4Text(ownText, &address)) {
    return nullptr;
  }
  bool separate = sharing == 0 && (code == C("dhBg") || code == C("dhEn") || code == C("bsGD"));
  // The code doubles as the window id, so GetControlNameForCode can find the field by it.
  CEdit *host = AddIPv4HostFields(name, name, address, separate, static_cast<int32_t>(code), hoverStyle);
  if (host != nullptr) RememberShown(code);
  return host;
}

CStatic *WDLayoutManager::AddDHCPRangeFields(uint32_t code) {
  if (session_ == nullptr || parent_ == nullptr) return nullptr;
  std::string name = CodeName(code);
  uint32_t endCode = code == C("dhBg") ? C("dhEn") : C("gnEn");
  std::string beginText, endText;
  uint32_t begin = 0, end = 0;
  if (session_->GetStringAtPath(name.c_str(), &beginText) != 0 ||
      session_->GetStringAtPath(SiblingKeyPath(name, endCode).c_str(), &endText) != 0 ||
      !ParseIPv4Text(beginText, &begin) || !ParseIPv4Text(endText, &end)) {
    return nullptr;
  }
  CString label;
  GetLocalizedString(kGeneralTextsTable, "DHCPRangeLabel", &label);
  CStatic *network = AddLabeledValue(-1, name + kIPv4NetworkSuffix, label,
                                     Formatted("%u.%u", Octet(begin, 0), Octet(begin, 1)), kNoHoverStyle);
  if (network == nullptr) return nullptr;
  int32_t saved = cursorY_;
  CRect prefixRect = RectInParent(network);
  int32_t width = MeasureTextWidth(network, u"255.255", 0);
  network->MoveWindow(prefixRect.left, prefixRect.top, width, prefixRect.Height());
  int32_t left = AddThirdOctetTexts(name, prefixRect.left + width, prefixRect.top, Octet(begin, 2),
                                    MeasureTextWidth(parent_, u"255", 0)) +
                 kPartGap;
  CString range = RangeText(Octet(begin, 3), Octet(end, 3));
  AddTextBlockInRect(name + kRangeSuffix, range,
                     CRect(left, prefixRect.top, left + MeasureTextWidth(network, range, 0),
                           prefixRect.top + kValueTextHeight),
                     false);
  cursorY_ = saved;
  return network;
}

// Puts two address fields side by side in one column. A column of 300 is narrowed to (300 - 8) / 2
// = 146 for the first field, and the second copies the first one's actual width. The result is the
// first field if both were made and null otherwise, though a first field already made stays in
// place.
CEdit *WDLayoutManager::AddIPv4FieldPair(uint32_t firstCode, uint32_t secondCode, bool load,
                                         int32_t hoverStyle) {
  if (parent_ == nullptr) return nullptr;
  int32_t saved = SetColumnWidth((columnWidth_ - kFieldPairGap) / 2);
  CEdit *first = AddPropertyTextFieldByCode(firstCode, load, hoverStyle, false, CString());
  CEdit *second = nullptr;
  if (first != nullptr && FindControl(CodeName(secondCode)) == nullptr) {
    CRect firstRect = RectInParent(first);
    auto *field = new FilteredEditText;
    field->SetFilter(kFilterIPv4Address);
    field->lengthLimit = kAddressDigits;
    CRect place(firstRect.right + kFieldPairGap, firstRect.top,
                firstRect.right + kFieldPairGap + firstRect.Width(), firstRect.top + kOctetFieldHeight);
    if (field->CreateEx(WS_EX_CLIENTEDGE, u"EDIT", u"", WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, place,
                        parent_, secondCode)) {
      Adopt(field);
      RegisterControl(field, kControlNumberField, CodeName(secondCode));
      second = field;
      if (load) LoadProperty(secondCode);
    } else {
      delete field;
    }
  }
  // Each path after the halving comes through here, so later rows get the full column width back.
  SetColumnWidth(saved);
  return second ? first : nullptr;
}
