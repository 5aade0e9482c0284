// The suffixes that name a property's companion controls after the
// property's own name ("raNm.Label", "raNm.Errow" ...).
#pragma once

#include <cstdint>
#include <string>

// The label's name is derived from its control's name, so a control registered under a changed
// name needs its label registered to match.
inline constexpr char kLabelSuffix[] = ".Label";
inline constexpr char kTextBlockSuffix[] = ".TextBlock";
inline constexpr char kDuplicateSuffix[] = ".Duplicate";
inline constexpr char kCheckboxSuffix[] = ".Checkbox";
inline constexpr char kButtonSuffix[] = ".Button";
inline constexpr char kAddButtonSuffix[] = ".AddButton";
inline constexpr char kRemoveButtonSuffix[] = ".RemoveButton";
inline constexpr char kEditButtonSuffix[] = ".EditButton";
inline constexpr char kImportButtonSuffix[] = ".ImportButton";
// The second field of a secret: "raSe" is joined by "raSe.Verify". Its label needs a suffix of its
// own, because "raSe.Label" already names the first field's label.
inline constexpr char kVerifySuffix[] = ".Verify";
inline constexpr char kVerifyLabelSuffix[] = ".VerifyLabel";
inline constexpr char kImageSuffix[] = ".Image";
// This spelling is part of the registered name, and AddErrorArrow finds an existing arrow by it.
inline constexpr char kErrorArrowSuffix[] = ".Errow";
// A line added without a name takes the cursor's y as its prefix, as in "120.Line".
inline constexpr char kLineSuffix[] = ".Line";
inline constexpr char kProgressSuffix[] = ".Progress";
inline constexpr char kUnitSuffix[] = ".Unit";
inline constexpr char kTimeSuffix[] = ".Time";
inline constexpr char kCurrentSuffix[] = ".Current";
inline constexpr char kIPv4NetworkSuffix[] = ".ipv4Network";
inline constexpr char kIPv4HostSuffix[] = ".ipv4Host";
inline constexpr char kIPv4ThirdOctetSuffix[] = ".ipv4ThirdOctet";
inline constexpr char kRangeSuffix[] = ".range";

// The four characters of a property code as a name ("raNm").
std::string CodeName(uint32_t code);
