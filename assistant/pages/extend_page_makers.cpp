/*
 * Makes the assistant's pages for joining and extending, or starts a read in place of a page. The
 * two functions that read return null, because there is no page to show until the read is done.
 */
#include "assistant/pages/extend_page_makers.h"

#include "assistant/pages/join_network_select_page.h"
#include "assistant/pages/join_or_extend_page.h"
#include "assistant/pages/select_base_station_page.h"
#include "assistant/sheet/wendock_assistant.h"

AssistantConfigPage *MakeJoinOrExtendPage(WendockAssistant &, uint32_t) {
  return new AssistantJoinOrExtendNetworkPage();
}

AssistantConfigPage *MakeJoinNetworkSelectPage(WendockAssistant &, uint32_t pageId) {
  return new AssistantJoinNetworkSelectPage(pageId);
}

AssistantConfigPage *MakeSelectBaseStationPage(WendockAssistant &assistant, uint32_t pageId) {
  // The two flags are always opposites, so any role but kRoleExtend means bridging. Both are set
  // before PrepareExtendJoin runs.
  assistant.extending = assistant.networkRole == kRoleExtend;
  assistant.wdsBridging = !assistant.extending;
  assistant.PrepareExtendJoin();
  return new AssistantSelectBaseStationPage(pageId);
}

AssistantConfigPage *ReadMainStation(WendockAssistant &assistant, uint32_t) {
  assistant.ReadSecondDevice();
  return nullptr;
}

AssistantConfigPage *RereadDevice(WendockAssistant &assistant, uint32_t) {
  assistant.ReadSessionWithProgress(assistant.session, true);
  return nullptr;
}
