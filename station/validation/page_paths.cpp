// The page-path table, one place for every window that jumps to a page.
#include "station/validation/page_paths.h"

#include <initializer_list>

#include "core/kv/kv.h"
#include "station/common/station_errors.h"

namespace {

// An initializer_list refers to its array of codes without owning it. That works here because
// kPages is a namespace-scope object initialized in place, so the arrays live as long as the
// table. A row filled from a function's local list would be left dangling.
struct PageCodes {
  const char *path;
  std::initializer_list<const char *> codes;
};

// The rows hold 166 codes together, the figure in kPagePathCount. Nothing here compares the two,
// so adding or removing a code means changing the constant as well. Each code belongs in one row
// only, as a dictionary key can lead to just one path.
const PageCodes kPages[] = {
    {"Wendock.Summary", {"syVs", "sySN", "raMA", "waMA"}},
    {"Wendock.BaseStation", {"syNm", "syPW", "bsWC", "wbAC", "bsNP", "bsTZ", "pubP", "waCF"}},
    {"Wendock.BaseStation.Options", {"syCt", "syLo", "leAc", "SUEn", "bsUP"}},
    {"Wendock.Wireless", {"bsNM", "raNm", "bs8M", "bsRC", "bsSM", "bsSK", "bsDA", "bsPE", "raNN", "opNW", "bsWD"}},
    {"Wendock.Wireless.Options", {"raCl", "raRo", "raMu", "raPo", "bsGK", "raWC", "syRe", "bs5N"}},
    {"Wendock.Wireless.CorvaWiFiConnect", {"bsEC", "bsEP"}},
    {"Wendock.GuNe", {"bsGE", "bsGN", "bsUB", "bsDB", "bsBW", "bsGM", "bsAG"}},
    {"Wendock.WDS", {"wdLs", "bsWM", "bsAC", "wdsP"}},
    {"Wendock.ACL", {"acTa", "tACL", "bsrT", "raI1", "raSe", "bsP1", "raI2", "raS2", "bsP2", "rdNS"}},
    {"Internet.Main", {"bsIC", "bsRM", "waSD", "peUN", "pePW", "peSN", "bsPC", "peID", "moPN", "moUN", "moPW", "waNI", "ppNS", "ppBP", "DubN"}},
    {"Internet.TCPIP", {"waCV", "waIP", "waSM", "waRA", "waD1", "waD2", "waDN", "waDC", "6NS1", "6NS2", "6NSa", "6NSb", "nDNS"}},
    {"Internet.Modem", {"moAP", "moID", "bsCC", "moMP", "bsTP", "moAD"}},
    {"Internet.DHCP", {"dhBg", "dhEn", "dhLe", "dhMg", "dh95", "DRes", "bsGD", "waRj", "waRg"}},
    {"Internet.NAT", {"nDMZ", "naFl"}},
    {"Music", {"auRR", "aWan", "auNN", "auNP"}},
    {"USB", {"prnR", "prni", "bsRP", "bsWP", "RUdv", "bsUS", "bsWU", "bsBU"}},
    {"Drives.Disks", {"MaSt", "usbp", "fsck", "Ifsc", "fslo", "Ifsl", "unsD", "SSdF", "mgrt", "TaIP"}},
    {"Drives.FileSharing", {"bsRF", "bsWF", "bsFM", "fssp", "bsGA", "SMBw", "SMBs"}},
    {"Drives.Accounts", {"usrd"}},
    {"Wendock.BaseStation.Hostname", {"syDN", "wbEn", "wbHN", "wbHU", "wbHP", "wbRD", "wbRU", "wbRP", "wbAu"}},
    {"Advanced.Nubimesh", {"dDsk", "dDCR"}},
    {"Advanced.Firewall", {"fire"}},
    {"Advanced.PortMapping", {"pmTa"}},
    {"Advanced.Dialin", {"bsDI"}},
    {"Advanced.IPv6", {"6cfg", "6aut", "6Wad", "6Wgw", "6Wte", "6Lad", "6gdn", "6rdn"}},
    {"Advanced.IPv6Firewall", {"6pmp", "6trd", "6fwl"}},
    {"Advanced.Statistics", {"bsSN", "bsSW", "snCS", "slCl", "slvl", "waSN"}},
    {"Wendock.Summary.Version", {"upAv"}},
};

}  // namespace

// Fills row by row and stops at the first error. The dictionary then holds the codes stored up to
// that point, not its former content, so a caller should not use it after a failure.
int32_t FillPagePaths(KVTypeRef dictionary) {
  if (dictionary == nullptr) return kBadArgumentErr;
  KVDictionaryRemoveAllValues(dictionary);
  for (const PageCodes &page : kPages) {
    // One path string serves every code of the row: syVs, sySN, raMA and waMA all get the same
    // "Wendock.Summary" object.
    KVTypeRef path = KVStringCreateWithCString(nullptr, page.path, kKVStringEncodingUTF8);
    if (path == nullptr) return kObjectErr;
    int32_t err = 0;
    for (const char *code : page.codes) {
      KVTypeRef key = KVStringCreateWithCString(nullptr, code, kKVStringEncodingUTF8);
      err = key != nullptr ? KVDictionarySetValue(dictionary, key, path) : kObjectErr;
      if (key != nullptr) KVRelease(key);
      // Leaves only the inner loop, so that the path string is still released below before the
      // error is returned.
      if (err != 0) break;
    }
    KVRelease(path);
    if (err != 0) return err;
  }
  return 0;
}
