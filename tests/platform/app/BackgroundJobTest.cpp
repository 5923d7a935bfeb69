#include "platform/app/BackgroundJob.h"

#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace platform {
namespace {

using ::testing::HasSubstr;

TEST(BackgroundJobTest, AJobReapedElsewhereFailsInsteadOfRunningForEver) {
  BackgroundJob job("/bin/true", {});
  // Something else in the process waits for every child, as a shell-like library might.
  int status = 0;
  ASSERT_GT(::waitpid(-1, &status, 0), 0);
  EXPECT_EQ(job.Poll(), BackgroundJob::State::Failed);
  EXPECT_THAT(job.problem(), HasSubstr("lost"));
}

TEST(BackgroundJobTest, PollTellsHowAJobEnded) {
  BackgroundJob ok("/bin/true", {});
  BackgroundJob failing("/bin/false", {});
  ok.Wait();
  failing.Wait();
  EXPECT_EQ(ok.Poll(), BackgroundJob::State::Succeeded);
  EXPECT_EQ(failing.Poll(), BackgroundJob::State::Failed);
  EXPECT_THAT(failing.problem(), HasSubstr("exited with code 1"));
}

}  // namespace
}  // namespace platform
