// One updater at a time per headset: a hidraw node opened by one process is refused to every
// other open, across processes, until the holder closes it or dies. A fake sysfs tree and
// plain files stand in for the kernel's nodes; flock treats both alike.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "hid_hidraw.h"
#include "hid_transport.h"

namespace {

// hidraw0 of the fixture tree is a headset of the build's vendor, product 0x0A41.
constexpr uint16_t kFixtureProduct = 0x0A41;

class HidrawLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/hidraw-lock-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dev_root_ = pattern;
        node_ = dev_root_ + "/hidraw0";
        const int fd = open(node_.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
        backend_ = hid_hidraw_backend_create(HALVIK_HIDRAW_FIXTURE_DIR "/sys", dev_root_.c_str());
        ASSERT_NE(backend_, nullptr);
    }
    void TearDown() override {
        hid_hidraw_backend_destroy(backend_);
        unlink(node_.c_str());
        rmdir(dev_root_.c_str());
    }

    int32_t openHere(hid_platform_handle** handle) {
        return backend_->open(backend_->ctx, "hidraw0", handle);
    }
    // The result of an open (closed again at once) in a process of its own.
    int32_t openInAnotherProcess() {
        const pid_t child = fork();
        if (child == 0) {
            hid_platform_handle* handle = nullptr;
            const int32_t result = openHere(&handle);
            if (handle != nullptr) backend_->close(handle);
            _exit(result);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    hid_platform_backend* backend_ = nullptr;
    std::string dev_root_;
    std::string node_;
};

TEST_F(HidrawLockTest, AnOpenNodeIsRefusedToEveryOtherOpenUntilItCloses) {
    hid_platform_handle* first = nullptr;
    ASSERT_EQ(openHere(&first), 0);
    EXPECT_EQ(openInAnotherProcess(), HID_PLATFORM_BUSY);
    hid_platform_handle* second = nullptr;
    EXPECT_EQ(openHere(&second), HID_PLATFORM_BUSY);
    EXPECT_EQ(second, nullptr);

    EXPECT_EQ(backend_->close(first), 0);
    EXPECT_EQ(openInAnotherProcess(), 0);
}

TEST_F(HidrawLockTest, AProcessThatDiesHoldingTheNodeLeavesItFree) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        hid_platform_handle* handle = nullptr;
        const char opened = openHere(&handle) == 0 ? 1 : 0;
        [[maybe_unused]] const ssize_t n = write(ready[1], &opened, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char opened = 0;
    ASSERT_EQ(read(ready[0], &opened, 1), 1);
    close(ready[0]);
    ASSERT_EQ(opened, 1);
    hid_platform_handle* handle = nullptr;
    EXPECT_EQ(openHere(&handle), HID_PLATFORM_BUSY);

    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    ASSERT_EQ(openHere(&handle), 0);
    EXPECT_EQ(backend_->close(handle), 0);
}

// The transport names the reason, so that the services can refuse the device call as busy
// rather than report a missing headset.
TEST_F(HidrawLockTest, TheTransportCountsOpensRefusedAsBusy) {
    hid_platform_install(backend_);
    const int holder = open(node_.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    const uint64_t before = hid_busy_refusals();
    EXPECT_EQ(hid_open(kFixtureProduct), nullptr);
    EXPECT_EQ(hid_busy_refusals(), before + 1);

    close(holder);
    hid_device* device = hid_open(kFixtureProduct);
    EXPECT_NE(device, nullptr);
    hid_close(device);
    EXPECT_EQ(hid_busy_refusals(), before + 1);
    hid_platform_install(nullptr);
}

}  // namespace
