// gtest main for tests of the asynchronous layers: a QCoreApplication owns the main thread's
// event loop, as in the application.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "services/worker_job.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    finishWorkerJobs();
    return result;
}
