// The job record of the session controller's asynchronous operations.
#include "station/session/config_job.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "platform/sync/sync_wait.h"
#include "station/common/station_errors.h"

namespace {

// Ignores the session and returns the job's argument, so jobs can be created with a null session
// and a test picks the result.
int32_t Refuse(BaseStationConfigWin *, ConfigJob *job) { return job->argument; }

TEST(ConfigJobTest, KeepsItsOwnCopiesOfRequestAndImage) {
  ConfigJob *job = nullptr;
  ASSERT_EQ(ConfigJob_Create(nullptr, Refuse, nullptr, &job), 0);
  KVTypeRef request = KVDictionaryCreateStandard();
  KVTypeRef list = KVArrayCreateStandard();
  KVTypeRef key = KVStringCreateWithCString(nullptr, "list", kKVStringEncodingUTF8);
  ASSERT_EQ(KVDictionarySetValue(request, key, list), 0);
  // The copy must be deep. If the job shared the inner list, the append below would make its count
  // 1 instead of 0.
  ASSERT_EQ(ConfigJob_SetRequest(job, request), 0);
  // The caller changes its request deep inside once the job has it.
  ASSERT_EQ(KVArrayAppendValue(list, key), 0);
  KVRelease(key);
  KVRelease(list);
  KVRelease(request);
  EXPECT_EQ(KVArrayGetCount(KVDictionaryGetValue(job->request, KVSTR("list"))), 0);

  uint8_t image[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Null bytes and a size of zero are both refused, each tried with the other argument valid.
  EXPECT_EQ(ConfigJob_SetImage(job, nullptr, 8), kBadArgumentErr);
  EXPECT_EQ(ConfigJob_SetImage(job, image, 0), kBadArgumentErr);
  ASSERT_EQ(ConfigJob_SetImage(job, image, sizeof image), 0);
  // Clearing the caller's buffer shows that the job holds its own bytes: the last one must still
  // be 8.
  memset(image, 0, sizeof image);
  ASSERT_EQ(job->imageSize, 8u);
  EXPECT_EQ(job->image[7], 8);
  ConfigJob_FreeImage(job);
  EXPECT_EQ(job->image, nullptr);
  ConfigJob_Free(job);
}

TEST(ConfigJobTest, RunRecordsTheResultAndSignalsTheEnd) {
  ConfigJob *job = nullptr;
  ASSERT_EQ(ConfigJob_Create(nullptr, Refuse, nullptr, &job), 0);
  job->argument = kRefusedErr;
  // A wait of 0 ms only looks at the event, which must not be signaled before the job has run.
  EXPECT_EQ(WaitForSingleObject(job->finished, 0), WAIT_TIMEOUT);
  EXPECT_EQ(ConfigJob_Run(job), kRefusedErr);
  EXPECT_TRUE(job->done);
  EXPECT_EQ(job->result, kRefusedErr);
  EXPECT_EQ(WaitForSingleObject(job->finished, 0), WAIT_OBJECT_0);
  ConfigJob_Free(job);
  // A job without a function to run is refused at creation, so ConfigJob_Run need not meet one.
  EXPECT_EQ(ConfigJob_Create(nullptr, nullptr, nullptr, &job), kParamErr);
}

}  // namespace
