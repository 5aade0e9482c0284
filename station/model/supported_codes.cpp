// The supportable codes and the rules that decide which of them a station
// supports.
#include "station/model/supported_codes.h"

#include <algorithm>
#include <span>

#include "core/base/four_char_code.h"
#include "station/model/base_station.h"

namespace {

using four_char_codes::C;

}  // namespace

// Defined outside the unnamed namespace because the header declares it extern. The order here is
// the order of each station's supported list. The array has a fixed size, so one row too many does
// not compile, while one too few compiles and leaves a last row with code 0, which no rule
// supports. Change kSupportableCodeCount together with the rows, and give every new code a place
// in one of the rule tables below.
const SupportedCodeRow kSupportableCodes[kSupportableCodeCount] = {
    {C("syNm")}, {C("syDN")}, {C("syPW")}, {C("syPR")}, {C("syCt")}, {C("syLo")}, {C("syVs")}, {C("syVr")},
    {C("srcv")}, {C("SUEn")}, {C("SUFq")}, {C("SUSv")}, {C("syFl")}, {C("syWD")}, {C("syAM")}, {C("sySN")},
    {C("sySK")}, {C("syRe")}, {C("syLR")}, {C("syUT")}, {C("sySt")}, {C("syIg")}, {C("time")}, {C("timz")},
    {C("usrd")}, {C("wbEn")}, {C("wbHN")}, {C("wbHU")}, {C("wbHP")}, {C("wbRD")}, {C("wbRU")}, {C("wbRP")},
    {C("wbAC")}, {C("dDsk")}, {C("paFR")}, {C("raNm")}, {C("raCl")}, {C("raWM")}, {C("raEA")}, {C("raWE")},
    {C("raCr")}, {C("raKT")}, {C("raSk")}, {C("rTSN")}, {C("raRo")}, {C("raCA")}, {C("raCh")}, {C("raWC")},
    {C("raDe")}, {C("raMu")}, {C("raLC")}, {C("raLF")}, {C("ra1C")}, {C("raMA")}, {C("raDS")}, {C("raNA")},
    {C("raWB")}, {C("raMd")}, {C("raPo")}, {C("raPx")}, {C("raTr")}, {C("raSt")}, {C("raSL")}, {C("WiFi")},
    {C("raSR")}, {C("moPN")}, {C("moAP")}, {C("moUN")}, {C("moPW")}, {C("moID")}, {C("moDT")}, {C("moPD")},
    {C("moAD")}, {C("moCC")}, {C("moCI")}, {C("moVs")}, {C("moMP")}, {C("moMF")}, {C("pdFl")}, {C("pdUN")},
    {C("pdPW")}, {C("pdAR")}, {C("pdID")}, {C("pdMC")}, {C("peSN")}, {C("peUN")}, {C("pePW")}, {C("peSC")},
    {C("peAC")}, {C("peID")}, {C("peAO")}, {C("waCV")}, {C("waIn")}, {C("waD1")}, {C("waD2")}, {C("waD3")},
    {C("waC1")}, {C("waC2")}, {C("waC3")}, {C("waIP")}, {C("waSM")}, {C("waRA")}, {C("waDC")}, {C("waDS")},
    {C("waMA")}, {C("waDN")}, {C("waCD")}, {C("waNM")}, {C("waSD")}, {C("waRO")}, {C("laIP")}, {C("laSM")},
    {C("laMA")}, {C("6cfg")}, {C("6aut")}, {C("6Wad")}, {C("6Wfx")}, {C("6Wgw")}, {C("6Wte")}, {C("6Lfw")},
    {C("6Lad")}, {C("6Lfx")}, {C("6sfw")}, {C("6pmp")}, {C("6trd")}, {C("6sec")}, {C("6fwl")}, {C("6NS1")},
    {C("6NS2")}, {C("6PDa")}, {C("6PDl")}, {C("6CWa")}, {C("6CWp")}, {C("6CWg")}, {C("6CLa")}, {C("6NSa")},
    {C("6NSb")}, {C("6CPa")}, {C("6CPl")}, {C("dhFl")}, {C("dhBg")}, {C("dhEn")}, {C("dhSN")}, {C("dhRo")},
    {C("dhLe")}, {C("dhMg")}, {C("dh95")}, {C("DRes")}, {C("dhSL")}, {C("gnBg")}, {C("gnEn")}, {C("gnRo")},
    {C("gnSN")}, {C("gnLe")}, {C("gnMg")}, {C("gn95")}, {C("dhDS")}, {C("dhDB")}, {C("dhDE")}, {C("dhDL")},
    {C("naFl")}, {C("naBg")}, {C("naEn")}, {C("naSN")}, {C("naRo")}, {C("naAF")}, {C("nDMZ")}, {C("pmPI")},
    {C("pmPS")}, {C("pmPR")}, {C("pmTa")}, {C("fire")}, {C("acEn")}, {C("acTa")}, {C("tACL")}, {C("wdFl")},
    {C("wdLs")}, {C("dWDS")}, {C("dwFl")}, {C("raFl")}, {C("raI1")}, {C("raTm")}, {C("raAu")}, {C("raAc")},
    {C("raSe")}, {C("raRe")}, {C("raF2")}, {C("raI2")}, {C("raT2")}, {C("raU2")}, {C("raC2")}, {C("raS2")},
    {C("raR2")}, {C("raCi")}, {C("ntSV")}, {C("slCl")}, {C("slvl")}, {C("snAF")}, {C("snLW")}, {C("snLL")},
    {C("snRW")}, {C("snWW")}, {C("snRL")}, {C("snWL")}, {C("snCS")}, {C("usbF")}, {C("prnI")}, {C("prnR")},
    {C("RUdv")}, {C("RUfl")}, {C("MaSt")}, {C("SMBw")}, {C("SMBs")}, {C("fssp")}, {C("IDNm")}, {C("deSt")},
    {C("daSt")}, {C("dmSt")}, {C("cver")}, {C("ctim")}, {C("LLnk")}, {C("WLnk")}, {C("PHYS")}, {C("isAC")},
    {C("Prof")}, {C("maAl")}, {C("maPr")}, {C("leAc")}, {C("WAU ")}, {C("lcVs")}, {C("seFl")}, {C("trCo")},
    {C("auPr")}, {C("auJD")}, {C("auNN")}, {C("auNP")}, {C("aWan")}, {C("auRR")}, {C("fe01")}, {C("feat")},
    {C("hw01")}, {C("wsci")}, {C("suPR")}, {C("SJCF")}, {C("sjcf")},
};

namespace {

// Linear search, so the code lists need no sorting; the span lets one function take arrays of
// different lengths.
bool Contains(std::span<const uint32_t> codes, uint32_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Supported whatever the hardware and capabilities say. hw01, which RebuildSupportedProperties
// reads to find out about the modem, is itself one of these.
constexpr uint32_t kAlways[] = {
    C("syNm"), C("syDN"), C("syPW"), C("syPR"), C("syCt"), C("syLo"), C("syVs"), C("syVr"), C("srcv"), C("syFl"),
    C("syWD"), C("syAM"), C("sySN"), C("sySK"), C("syUT"), C("paFR"), C("raLC"), C("raLF"), C("raMA"), C("raDS"),
    C("raNA"), C("raWB"), C("raPx"), C("raTr"), C("raSL"), C("raSR"), C("peSN"), C("peUN"), C("pePW"), C("peSC"),
    C("peAC"), C("peID"), C("peAO"), C("waCV"), C("waIn"), C("waD1"), C("waD2"), C("waD3"), C("waC1"), C("waC2"),
    C("waC3"), C("waIP"), C("waSM"), C("waRA"), C("waDC"), C("waDS"), C("waMA"), C("waDN"), C("waCD"), C("laIP"),
    C("laSM"), C("laMA"), C("6CWa"), C("6CWp"), C("6CWg"), C("6CLa"), C("6NSa"), C("6NSb"), C("6CPa"), C("6CPl"),
    C("dhFl"), C("dhBg"), C("dhEn"), C("dhSN"), C("dhRo"), C("dhLe"), C("dhSL"), C("dhDS"), C("dhDB"), C("dhDE"),
    C("dhDL"), C("naBg"), C("naEn"), C("naSN"), C("naRo"), C("pmPI"), C("pmPS"), C("pmPR"), C("snAF"), C("snLW"),
    C("snLL"), C("snRW"), C("snWW"), C("snRL"), C("snWL"), C("usbF"), C("cver"), C("ctim"), C("LLnk"), C("WLnk"),
    C("PHYS"), C("isAC"), C("maAl"), C("WAU "), C("lcVs"), C("seFl"), C("auPr"), C("auJD"), C("fe01"), C("feat"),
    C("hw01"),
};

// Codes of stations whose radios are not in WiFi.
constexpr uint32_t kWithoutWiFiList[] = {
    C("raNm"), C("raCl"), C("raWM"), C("raWE"), C("raCr"), C("raKT"), C("raSk"), C("raCh"), C("ra1C"),
    C("raMd"), C("raSt"), C("acEn"), C("raFl"), C("raI1"), C("raTm"), C("raAu"), C("raAc"), C("raSe"),
    C("raRe"), C("raF2"), C("raI2"), C("raT2"), C("raU2"), C("raC2"), C("raS2"), C("raR2"), C("raCi"),
};

// Supported when bit 0 of hw01 is clear; no capability is asked for.
constexpr uint32_t kModemCodes[] = {
    C("moPN"), C("moAP"), C("moUN"), C("moPW"), C("moID"), C("moDT"), C("moPD"),
    C("moAD"), C("moCC"), C("moCI"), C("moVs"), C("moMP"), C("moMF"),
};

// These need two things at once: the modem of kModemCodes and the capability ReDI, which RuleOf
// fills in.
constexpr uint32_t kDialInCodes[] = {C("pdFl"), C("pdUN"), C("pdPW"), C("pdAR"), C("pdID"), C("pdMC")};

// Codes that need the capability of their own name.
constexpr uint32_t kSelfNamed[] = {C("6pmp"), C("6trd"), C("6sec"), C("DRes"), C("dh95"), C("snCS"), C("suPR")};

// How RebuildSupportedProperties decides on a code. The first two kinds and Modem need no
// capability; DialIn and WithoutWiFiListAndCapability combine a capability with a second
// condition; CapabilityAbsent turns the test round, so gaining the capability takes the code away.
enum class Rule { Always, WithoutWiFiList, WithoutWiFiListAndCapability, Modem, DialIn, Capability, CapabilityAbsent };

// One code with its condition. RuleOf returns this same type for the plain lists too, so the
// switch has a single form to handle.
struct CapabilityRule {
  uint32_t code;
  Rule rule;
  // The capability to test, or 0 where the rule needs none. With Rule::Capability, 0 means the
  // code is never supported.
  uint32_t capability;
};

// Codes whose condition names a capability with a code of its own. Some rows form opposites: with
// FrWl a station supports fire and not pmTa, without it pmTa and not fire; tACL and acTa split in
// the same way on tACL. The radio rows at the top need their capability and also the absence of
// wiPL, the capability that brings in WiFi. RuleOf takes the first row with a matching code, so a
// second row for the same code would have no effect.
constexpr CapabilityRule kCapabilityRules[] = {
    {C("raEA"), Rule::WithoutWiFiListAndCapability, C("WPA-")},
    {C("rTSN"), Rule::WithoutWiFiListAndCapability, C("TSN-")},
    {C("raRo"), Rule::WithoutWiFiListAndCapability, C("RaRo")},
    {C("raCA"), Rule::WithoutWiFiListAndCapability, C("AChS")},
    {C("raWC"), Rule::WithoutWiFiListAndCapability, C("WdCh")},
    {C("raDe"), Rule::WithoutWiFiListAndCapability, C("RadD")},
    {C("raMu"), Rule::WithoutWiFiListAndCapability, C("MCRt")},
    {C("raPo"), Rule::WithoutWiFiListAndCapability, C("TxPw")},
    {C("wdFl"), Rule::WithoutWiFiListAndCapability, C("WDS-")},
    {C("wdLs"), Rule::WithoutWiFiListAndCapability, C("WDS-")},
    {C("dWDS"), Rule::WithoutWiFiListAndCapability, C("DWDS")},
    {C("dwFl"), Rule::WithoutWiFiListAndCapability, C("dwNC")},
    {C("WiFi"), Rule::Capability, C("wiPL")},
    {C("6cfg"), Rule::Capability, C("ip6N")},
    {C("6aut"), Rule::Capability, C("ip6N")},
    {C("6Wad"), Rule::Capability, C("ip6N")},
    {C("6Wfx"), Rule::Capability, C("ip6N")},
    {C("6Wgw"), Rule::Capability, C("ip6N")},
    {C("6Wte"), Rule::Capability, C("ip6N")},
    {C("6Lfw"), Rule::Capability, C("ip6N")},
    {C("6Lad"), Rule::Capability, C("ip6N")},
    {C("6Lfx"), Rule::Capability, C("ip6N")},
    {C("6sfw"), Rule::Capability, C("ip6N")},
    {C("6NS1"), Rule::Capability, C("i6G2")},
    {C("6NS2"), Rule::Capability, C("i6G2")},
    {C("6PDa"), Rule::Capability, C("i6NR")},
    {C("6PDl"), Rule::Capability, C("i6NR")},
    {C("gnBg"), Rule::Capability, C("GstN")},
    {C("gnEn"), Rule::Capability, C("GstN")},
    {C("gnRo"), Rule::Capability, C("GstN")},
    {C("gnSN"), Rule::Capability, C("GstN")},
    {C("gnLe"), Rule::Capability, C("GstN")},
    {C("gnMg"), Rule::Capability, C("GstN")},
    {C("gn95"), Rule::Capability, C("GstN")},
    {C("trCo"), Rule::Capability, C("GstN")},
    {C("SUEn"), Rule::Capability, C("ChUp")},
    {C("SUFq"), Rule::Capability, C("ChUp")},
    {C("SUSv"), Rule::Capability, C("ChUp")},
    {C("syRe"), Rule::Capability, C("802n")},
    {C("syLR"), Rule::Capability, C("802n")},
    {C("sySt"), Rule::Capability, C("SySt")},
    {C("syIg"), Rule::Capability, C("SySt")},
    {C("time"), Rule::Capability, C("RTCl")},
    {C("timz"), Rule::Capability, C("RTCl")},
    {C("usrd"), Rule::Capability, C("UsDb")},
    {C("wbEn"), Rule::Capability, C("wTHO")},
    {C("wbHN"), Rule::Capability, C("wTHO")},
    {C("wbHU"), Rule::Capability, C("wTHO")},
    {C("wbHP"), Rule::Capability, C("wTHO")},
    {C("wbRD"), Rule::Capability, C("wTHO")},
    {C("wbRU"), Rule::Capability, C("wTHO")},
    {C("wbRP"), Rule::Capability, C("wTHO")},
    {C("wbAC"), Rule::Capability, C("wTHO")},
    {C("dDsk"), Rule::Capability, C("HrMM")},
    {C("waNM"), Rule::Capability, C("NoMW")},
    {C("waSD"), Rule::Capability, C("SDuW")},
    {C("6fwl"), Rule::Capability, C("ip6F")},
    {C("dhMg"), Rule::Capability, C("DMes")},
    {C("naFl"), Rule::Capability, C("NPMP")},
    {C("naAF"), Rule::Capability, C("NAOL")},
    {C("nDMZ"), Rule::Capability, C("NDeH")},
    {C("fire"), Rule::Capability, C("FrWl")},
    {C("tACL"), Rule::Capability, C("tACL")},
    {C("ntSV"), Rule::Capability, C("NTP-")},
    {C("slCl"), Rule::Capability, C("SysL")},
    {C("slvl"), Rule::Capability, C("SysL")},
    {C("prnI"), Rule::Capability, C("USB-")},
    {C("prnR"), Rule::Capability, C("USB-")},
    {C("RUdv"), Rule::Capability, C("FUSB")},
    {C("RUfl"), Rule::Capability, C("FUSB")},
    {C("MaSt"), Rule::Capability, C("MSto")},
    {C("SMBw"), Rule::Capability, C("MSto")},
    {C("SMBs"), Rule::Capability, C("MSto")},
    {C("fssp"), Rule::Capability, C("MSto")},
    {C("IDNm"), Rule::Capability, C("IntD")},
    {C("deSt"), Rule::Capability, C("EraI")},
    {C("daSt"), Rule::Capability, C("ArcI")},
    {C("dmSt"), Rule::Capability, C("MgRt")},
    {C("Prof"), Rule::Capability, C("Prof")},
    {C("maPr"), Rule::Capability, C("Prof")},
    {C("leAc"), Rule::Capability, C("LEDC")},
    {C("auNN"), Rule::Capability, C("mDft")},
    {C("auNP"), Rule::Capability, C("mDft")},
    {C("aWan"), Rule::Capability, C("mDft")},
    {C("auRR"), Rule::Capability, C("mDft")},
    {C("wsci"), Rule::Capability, C("WSC-")},
    {C("SJCF"), Rule::Capability, C("SJCR")},
    {C("sjcf"), Rule::Capability, C("SJCR")},
    {C("waRO"), Rule::CapabilityAbsent, C("SySt")},
    {C("pmTa"), Rule::CapabilityAbsent, C("FrWl")},
    {C("acTa"), Rule::CapabilityAbsent, C("tACL")},
};

// The rule of a code of kSupportableCodes.
CapabilityRule RuleOf(uint32_t code) {
  // The lists are tried in turn and the first hit wins, so a code placed in two of them follows
  // the earlier one. A code must not be added to kAlways while its row in kCapabilityRules is
  // still meant to count.
  if (Contains(kAlways, code)) return {code, Rule::Always, 0};
  if (Contains(kWithoutWiFiList, code)) return {code, Rule::WithoutWiFiList, 0};
  if (Contains(kModemCodes, code)) return {code, Rule::Modem, 0};
  if (Contains(kDialInCodes, code)) return {code, Rule::DialIn, C("ReDI")};
  // The code doubles as the capability: DRes gives the rule {DRes, Capability, DRes}.
  if (Contains(kSelfNamed, code)) return {code, Rule::Capability, code};
  for (const CapabilityRule &rule : kCapabilityRules) {
    if (rule.code == code) return rule;
  }
  // Every code of the table has a rule; a code without one is never supported.
  return {code, Rule::Capability, 0};
}

}  // namespace

// Fills supportedProperties and returns its length, or the error of the hw01 read. The list is
// kept between calls, so after a change to the station's capabilities or hw01 it stays as it was
// until someone calls with force.
int32_t BaseStation::RebuildSupportedProperties(bool force) {
  // Only a list with entries counts as built. An empty one, from a station not yet read or from a
  // failed attempt, is built again at the next call.
  if (!force && !supportedProperties.empty()) return static_cast<int32_t>(supportedProperties.size());
  int32_t hardware = 0;
  // On the first build the list is still empty here, so this read must not ask IsSupportedCode on
  // its way: that would come back into this method and never end.
  int32_t err = GetIntProperty(C("hw01"), &hardware, kModeCurrent);
  if (err != 0) return err;
  // Bit 0 set means no modem: hw01 of 0 or 2 gives a modem, 1 or 3 gives none. The other bits play
  // no part.
  bool hasModem = (hardware & 1) == 0;
  // Asked once, since the answer is the same for every row that depends on it.
  bool hasWiFiList = HasCapability(C("wiPL"));

  // Cleared only after hw01 has been read, so a failed read with force leaves the earlier list in
  // place.
  supportedProperties.clear();
  // The result is a subset of the table, so this capacity is enough and the vector does not
  // reallocate while it fills.
  supportedProperties.reserve(kSupportableCodeCount);
  // Walking the table in order keeps the supported codes in that order. HasCapability runs while
  // the list is half filled and must not consult it: a partial list is not empty, so it would pass
  // for a complete one.
  for (const SupportedCodeRow &row : kSupportableCodes) {
    CapabilityRule rule = RuleOf(row.code);
    bool supported = false;
    switch (rule.rule) {
      case Rule::Always: supported = true; break;
      case Rule::WithoutWiFiList: supported = !hasWiFiList; break;
      // With wiPL the test stops at the first half and the capability is not asked for. A station
      // with both wiPL and WPA- therefore does not support raEA.
      case Rule::WithoutWiFiListAndCapability: supported = !hasWiFiList && HasCapability(rule.capability); break;
      case Rule::Modem: supported = hasModem; break;
      // A station with ReDI but with bit 0 of hw01 set gets none of the dial-in codes.
      case Rule::DialIn: supported = hasModem && HasCapability(rule.capability); break;
      // The test for 0 catches the fallback of RuleOf, so a code without a rule is refused without
      // asking for a capability 0.
      case Rule::Capability: supported = rule.capability != 0 && HasCapability(rule.capability); break;
      // Example: waRO is supported only as long as the station lacks SySt, the capability that
      // brings sySt and syIg.
      case Rule::CapabilityAbsent: supported = !HasCapability(rule.capability); break;
    }
    // The whole row is copied, so its second and third words travel with the code.
    if (supported) supportedProperties.push_back(row);
  }
  return static_cast<int32_t>(supportedProperties.size());
}

// Builds the list on first use and then searches it. False can mean that the code is not
// supported, but also that hw01 could not be read; a caller that must tell these apart has to call
// RebuildSupportedProperties itself.
bool BaseStation::IsSupportedCode(uint32_t code) {
  // Passing false makes repeated questions cheap: once the list has entries, nothing is read again
  // and only the search below remains.
  if (RebuildSupportedProperties(false) <= 0) return false;
  return std::any_of(supportedProperties.begin(), supportedProperties.end(),
                     [code](const SupportedCodeRow &row) { return row.code == code; });
}
