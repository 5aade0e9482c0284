// The assistant's page makers of joining and extending a network: the
// join-or-extend page, the choice of the network, the choice of the station
// to extend and the reads of the extend and WDS set-up.
#pragma once

#include <cstdint>

class AssistantConfigPage;
class WendockAssistant;

AssistantConfigPage *MakeJoinOrExtendPage(WendockAssistant &assistant, uint32_t pageId);
// Join, ExtN: the network to join or to extend.
AssistantConfigPage *MakeJoinNetworkSelectPage(WendockAssistant &assistant, uint32_t pageId);
// ExtB: extending for the extend role, WDS bridging otherwise; this computer
// joins the network first.
AssistantConfigPage *MakeSelectBaseStationPage(WendockAssistant &assistant, uint32_t pageId);
// DWSM, WDSM: the chosen station read; the read-done handler goes on.
AssistantConfigPage *ReadMainStation(WendockAssistant &assistant, uint32_t pageId);
// CSTA, DWSR, WDSR: the device read again after rejoining its network.
AssistantConfigPage *RereadDevice(WendockAssistant &assistant, uint32_t pageId);
