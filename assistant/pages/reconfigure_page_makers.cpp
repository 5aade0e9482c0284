/*
 * Creates the pages for reconfiguring, network choice and naming, storage and printers, among
 * others; each maker returns a new page, and only MakeCreateOrJoinPage changes the assistant as
 * well.
 */
#include "assistant/pages/reconfigure_page_makers.h"

#include "assistant/pages/create_or_join_page.h"
#include "assistant/pages/melodrift_page.h"
#include "assistant/pages/network_name_page.h"
#include "assistant/pages/printers_page.h"
#include "assistant/pages/reconfigure_mode_page.h"
#include "assistant/pages/reconfigure_page.h"
#include "assistant/pages/storage_page.h"

AssistantConfigPage *MakeReconfigurePage(WendockAssistant &, uint32_t) {
  return new AssistantReconfigurePage();
}

AssistantConfigPage *MakeReconfigureModePage(WendockAssistant &, uint32_t) {
  return new AssistantReconfigureChangeAPModePage();
}

AssistantConfigPage *MakeCreateOrJoinPage(WendockAssistant &assistant, uint32_t) {
  // Both flags are cleared whenever this page is made, so values left by a path taken earlier do
  // not carry over into the new choice between creating and joining.
  assistant.wdsBridging = false;
  assistant.extending = false;
  return new AssistantCreateOrJoinNetworkPage();
}

AssistantConfigPage *MakeNetworkNamePage(WendockAssistant &, uint32_t) {
  return new AssistantNetworkNamePage();
}

AssistantConfigPage *MakeStoragePage(WendockAssistant &, uint32_t) {
  return new AssistantStoragePage();
}

AssistantConfigPage *MakePrintersPage(WendockAssistant &, uint32_t) {
  return new AssistantPrintersPage();
}

AssistantConfigPage *MakeMelodriftPage(WendockAssistant &, uint32_t) {
  return new AssistantMelodriftPage();
}
