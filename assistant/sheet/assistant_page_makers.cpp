/*
 * Maps four-character page ids to the functions that build the assistant's pages, and lets the
 * assistant change that mapping while the program runs. Look-ups and registrations go through one
 * table, so a changed row takes effect at the next look-up. Most rows lead to makers defined
 * elsewhere; the small ones here create a page, leave the assistant, or write the session's edits.
 * A maker receives the assistant and an id, which lets one function serve several rows.
 */
#include "assistant/sheet/assistant_page_makers.h"

#include <map>

#include "app/host/page_host.h"
#include "assistant/pages/base_password_page.h"
#include "assistant/pages/extend_page_makers.h"
#include "assistant/pages/internet_page_makers.h"
#include "assistant/pages/welcome_page.h"
#include "assistant/pages/problem_page_makers.h"
#include "assistant/pages/reconfigure_page_makers.h"
#include "assistant/pages/wireless_page_makers.h"
#include "assistant/sheet/assistant_write_check.h"
#include "core/base/four_char_code.h"

namespace {

using four_char_codes::C;

AssistantConfigPage *MakeWelcomePage(WendockAssistant &, uint32_t) { return new AssistantWelcomePage(); }

AssistantConfigPage *MakeBasePasswordPage(WendockAssistant &, uint32_t) { return new AssistantBasePasswordPage(); }

// Leaves the assistant: unless the program quits, the main window shows its
// list again.
AssistantConfigPage *EndAssistant(WendockAssistant &assistant, uint32_t) {
  PageHost *window = assistant.host;
  // QuitIfConfirmed has to run first: the device list returns only when it reports that the
  // program is not quitting.
  if (window && !window->QuitIfConfirmed()) window->ReturnToDeviceList();
  return nullptr;
}

// Writes the session's edits and shows the page of the outcome, unless the
// station's validators refuse one.
AssistantConfigPage *WriteAndShowOutcome(WendockAssistant &assistant, uint32_t) {
  // The refusal check must precede the write, because WriteAndRediscover is what sends the edits;
  // its result is the id of the page to show.
  if (RefusedBeforeWrite(assistant)) return nullptr;
  assistant.CreatePage(assistant.WriteAndRediscover());
  return nullptr;
}

// The map is built on the first call, so it is filled before any look-up or registration can reach
// it, whichever comes first.
std::map<uint32_t, AssistantPageMaker> &Table() {
  static std::map<uint32_t, AssistantPageMaker> table = {
      {C("Welc"), MakeWelcomePage},
      {C("Reco"), MakeReconfigurePage},
      {C("RCAP"), MakeReconfigureModePage},
      {C("CrJo"), MakeCreateOrJoinPage},
      {C("NNam"), MakeNetworkNamePage},
      {C("Stor"), MakeStoragePage},
      {C("Prnt"), MakePrintersPage},
      {C("MeDr"), MakeMelodriftPage},
      {C("WSec"), MakeWirelessSecurityPage},
      {C("RJCC"), MakeReplaceJoinCreateChoicePage},
      {C("JEWC"), MakeJoinExpandWiredChoicePage},
      {C("Wird"), MakeWiredPage},
      {C("WOpt"), MakeWirelessOptionsPage},
      {C("SlNt"), MakeSelectNetworkPage},
      {C("Repl"), MakeReplaceNetworkPage},
      {C("BaPW"), MakeBasePasswordPage},
      {C("EndA"), EndAssistant},
      {C("SWan"), MakeWanPageForStation},
      {C("Inet"), MakeInternetChoicePage},
      {C("Enet"), MakeInternetEthernetPage},
      {C("IPoE"), MakeInternetPPPoEPage},
      {C("Modm"), MakeInternetModemPage},
      {C("RCIn"), MakeInternetReconfigurePage},
      {C("Brid"), MakeBridgeModePage},
      {C("GstN"), MakeGuestNetworkPage},
      {C("JoEx"), MakeJoinOrExtendPage},
      {C("Join"), MakeJoinNetworkSelectPage},
      {C("ExtN"), MakeJoinNetworkSelectPage},
      {C("ExtB"), MakeSelectBaseStationPage},
      {C("DWSM"), ReadMainStation},
      {C("WDSM"), ReadMainStation},
      {C("CSTA"), RereadDevice},
      {C("DWSR"), RereadDevice},
      {C("WDSR"), RereadDevice},
      {C("Writ"), WriteAndShowOutcome},
      {C("Prob"), MakeProblemPage},
      {C("waNI"), MakeProblemPage},
      {C("waNL"), MakeProblemPage},
      {C("PrbS"), MakeProblemSummaryPage},
      {C("CnfC"), MakeConfirmPage},
      {C("Cong"), MakeCongratsPage},
      {C("CngF"), MakeCongratsPage},
  };
  return table;
}

}  // namespace

AssistantPageMaker FindAssistantPageMaker(uint32_t id) {
  // Uses find rather than the index operator, which would add a null row for each unknown id.
  auto found = Table().find(id);
  return found == Table().end() ? nullptr : found->second;
}

// A null maker removes the id's row, built-in rows included, after which FindAssistantPageMaker
// gives null for it.
void WendockAssistant::RegisterPageMaker(uint32_t id, AssistantPageMaker maker) {
  if (maker) {
    Table()[id] = maker;
  } else {
    Table().erase(id);
  }
}
