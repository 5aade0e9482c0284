// AssistantBasePasswordPage ('BaPW'): the station's name and administration
// password, the offer to remember the password and, on stations that
// secure shared disks, a disk password of its own. The page of the Device
// category in reconfigure mode; in problem mode the page of pubP (the
// factory password still in use), showing only the password part.
#pragma once

#include <cstdint>
#include <string>

#include "assistant/sheet/assistant_config_page.h"

constexpr UINT IDC_USE_DISK_PASSWORD = 29266;

class AssistantBasePasswordPage : public AssistantConfigPage {
 public:
  AssistantBasePasswordPage();

  // Needs the assistant and a session; a setting that cannot be read stops
  // the building where it is.
  bool SetUpPage() override;
  // An empty name or an unacceptable password pair keeps the page; so does
  // the factory password unless the station's status accepts it, or in
  // reconfigure mode; a refusal stores nothing. Stores syNm (with auNN and IDNm), bsFM and fssp,
  // syPW, and remembers the password when asked. Next: the next problem's
  // page, the next category, else RJCC.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  void OnChangeChoiceChanged(bool change) override;
  int GetFlowCategory() const override { return kFlowCategoryDevice; }

  bool diskPasswordOffered() const { return diskPasswordOffered_; }

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }
  // Shows the disk password pair only while its box is ticked.
  void OnUseDiskPasswordClicked();

 private:
  // The header of the mode; false when a setting cannot be read.
  bool AddHeader();
  // The name field (a new station's owned product name); false when the
  // catalogue has no descriptor for it.
  bool AddNameFields(bool isNew);
  // The name field's text; an empty one is told, focused and false.
  bool NameEntered(std::string *name);
  // Stores syNm, auNN and IDNm; false when a store failed.
  bool StoreNames(const std::string &name);
  // The pair of the code matches and is not empty; else the check's alert,
  // the field focused and false.
  bool PasswordPairAccepted(uint32_t code, CString *password);

  bool diskPasswordOffered_ = false;
  bool hasInternalDisk_ = false;
  bool hasAudio_ = false;
};
