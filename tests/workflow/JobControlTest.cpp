// The control a job shares with its progress dialog: when Stop may leave the job to itself.
#include "workflow/JobControl.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

TEST(JobControlTest, AStopWhileTheJobWaitsInTheSystemLeavesItToItself) {
    JobControl job([](int) {});
    std::binary_semaphore entered{0}, release{0};
    bool made = false;
    std::thread worker([&] {
        made = job.WaitInSystem([&] {
            entered.release();
            release.acquire();  // a read that gives nothing until the test says so
        });
    });
    entered.acquire();
    EXPECT_TRUE(job.RequestStop());
    EXPECT_TRUE(job.Abandoned());
    release.release();
    worker.join();
    EXPECT_TRUE(made);
    EXPECT_TRUE(job.StopRequested());
}

TEST(JobControlTest, AStopBetweenWaitsIsWaitedForAndNoFurtherWaitIsMade) {
    JobControl job([](int) {});
    EXPECT_TRUE(job.WaitInSystem([] {}));
    EXPECT_FALSE(job.RequestStop());
    EXPECT_FALSE(job.Abandoned());
    bool called = false;
    EXPECT_FALSE(job.WaitInSystem([&] { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_TRUE(job.StopRequested());
}

TEST(JobControlTest, PositionsReachTheBarOnceEachAndNeverAfterTheJobWasLeft) {
    std::vector<int> shown;
    JobControl job([&](int position) { shown.push_back(position); });
    std::thread worker([&] {
        job.ReportProgress(10);
        job.ReportProgress(10);
        job.ReportProgress(40);
        job.ReportProgressPaced(41);  // too soon after 40
        job.WaitInSystem([&] { job.RequestStop(); });  // Stop confirmed while it waits
        job.ReportProgress(100);
    });
    while (!job.Abandoned()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(shown, (std::vector<int>{10, 40}));
}

}  // namespace
