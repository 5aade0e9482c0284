// EditNubimeshMemberDialog: one member of the online-account service (a
// name and a password) on template 546. Every change of a field is written
// into the member dictionary at once (the name without the service's mail
// suffixes), so callers hand it a copy; OK is enabled while both fields
// hold text. GUI thread only.
#pragma once

#include "app/layout/layout_manager_dialog.h"
#include "core/kv/kv_object.h"

class BaseStationConfigWin;

constexpr UINT IDC_MEMBER_NAME = 29044;
constexpr UINT IDC_MEMBER_PASSWORD = 29045;

class EditNubimeshMemberDialog : public LayoutManagerDialog {
 public:
  // member: the dictionary edited in place (not owned, may be null).
  EditNubimeshMemberDialog(BaseStationConfigWin *session, KVTypeRef member, CWnd *parent = nullptr)
      : LayoutManagerDialog(parent), session(session), member(member) {}

  BOOL OnInitDialog() override;

  BaseStationConfigWin *session;
  KVTypeRef member;

 protected:
  void OnFieldChanged();
  DECLARE_MESSAGE_MAP()
};
