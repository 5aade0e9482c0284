#include "assistant/sheet/assistant_config_page.h"

AssistantConfigPage::AssistantConfigPage(uint32_t pageId, UINT templateId)
    : CPropertyPage(templateId), pageId_(pageId) {}

bool AssistantConfigPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  *nextPageId = 0;
  return true;
}
