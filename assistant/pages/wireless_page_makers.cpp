/*
 * Each maker allocates a fresh page object and returns it through the base-class pointer, so the
 * page table can build every one of these pages through the same signature. The assistant and page
 * id arguments go unused, as these constructors take none, and the caller receives a raw pointer
 * that nothing here deletes.
 */
#include "assistant/pages/wireless_page_makers.h"

#include "assistant/pages/network_choice_pages.h"
#include "assistant/pages/select_network_page.h"
#include "assistant/pages/wireless_options_page.h"
#include "assistant/pages/wireless_security_page.h"

AssistantConfigPage *MakeWirelessSecurityPage(WendockAssistant &, uint32_t) {
  return new AssistantWirelessSecurityPage();
}

AssistantConfigPage *MakeReplaceJoinCreateChoicePage(WendockAssistant &, uint32_t) {
  return new ReplaceJoinCreateChoicePage();
}

AssistantConfigPage *MakeJoinExpandWiredChoicePage(WendockAssistant &, uint32_t) {
  return new JoinExpandWiredChoicePage();
}

AssistantConfigPage *MakeWiredPage(WendockAssistant &, uint32_t) { return new WiredPage(); }

AssistantConfigPage *MakeWirelessOptionsPage(WendockAssistant &, uint32_t) {
  return new AssistantWirelessOptionsPage();
}

AssistantConfigPage *MakeSelectNetworkPage(WendockAssistant &, uint32_t) { return new SelectNetworkPage(); }

AssistantConfigPage *MakeReplaceNetworkPage(WendockAssistant &, uint32_t) { return new ReplaceNetworkPage(); }
