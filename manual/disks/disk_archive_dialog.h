// DiskArchiveDialog: where the internal disk is archived to, a partition of
// another disk with room for the internal disk's data. Each popup item owns
// a copy of its partition's uuid, or nothing when the partition cannot be
// chosen (too little room, or its disk locked). GUI thread only.
#pragma once

#include "app/layout/layout_manager_dialog.h"
#include "core/kv/kv_object.h"
#include "platform/ui/ui.h"

class StorageSubPage;

// A partition is offered only with more than this many megabytes free
// beyond the data to archive.
constexpr int64_t kArchiveSpareMegabytes = 1;

class DiskArchiveDialog : public LayoutManagerDialog {
 public:
  // diskList: the disk list the destinations are taken from, also the
  // dialog's parent.
  explicit DiskArchiveDialog(StorageSubPage *diskList);
  ~DiskArchiveDialog() override;
  DiskArchiveDialog(const DiskArchiveDialog &) = delete;
  DiskArchiveDialog &operator=(const DiskArchiveDialog &) = delete;

  BOOL OnInitDialog() override;
  // The destinations from a copy of the disk list's diskList, keeping the
  // user's choice while it is still listed. A busy or missing list changes
  // nothing.
  void RefreshDestinations();

  // The chosen partition's uuid (owned), null for none; read after OK.
  KVTypeRef destination = nullptr;

 protected:
  void OnDestinationChanged();
  void OnOK() override;
  void OnCancel() override;
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // Fills the popup from disks; the number of partitions that can be chosen.
  int AddDestinations(KVTypeRef disks);
  // Frees what the popup's items own and empties it.
  void ReleaseItems();
  // The explanation under the popup when nothing can be chosen.
  void LayOut(bool anyChoosable);

  StorageSubPage *diskList_;
  bool laidOut_ = false;
};
