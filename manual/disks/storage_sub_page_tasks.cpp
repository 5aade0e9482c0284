// The disk list's maintenance tasks: erase, archive, disconnecting all
// users, cancelling the running task and its progress after a rebuild.
#include "manual/disks/storage_sub_page.h"

void StorageSubPage::OnErase() {}

void StorageSubPage::OnArchive() {}

void StorageSubPage::OnDisconnectAllUsers() {}

void StorageSubPage::OnCancelTask() {}

void StorageSubPage::ShowRunningTaskProgress() {}

void StorageSubPage::OnDiskListReplaced() {}
