// One updater at a time per headset: a hidraw node opened by one process is refused to every
// other open, across processes, until the holder closes it or dies; and a job holds its
// headset's identity from its choice on, whatever node the headset moves to. A fake sysfs tree
// and plain files stand in for the kernel's nodes; flock treats both alike.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "device/hid_hidraw.h"
#include "device/hid_transport.h"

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

// ---------------------------------------------------------------------------------------
// Headsets known by identity on hidraw: a sysfs tree of two headsets whose uevents the test
// rewrites as the kernel would after a re-enumeration.

class HidrawIdentityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/hidraw-identity-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        for (const char* dir : {"/sys", "/dev", "/lock"}) {
            ASSERT_EQ(mkdir((root_ + dir).c_str(), 0755), 0);
        }
        backend_ = hid_hidraw_backend_create((root_ + "/sys").c_str(), (root_ + "/dev").c_str(),
                                             (root_ + "/lock").c_str());
        ASSERT_NE(backend_, nullptr);
        hid_platform_install(backend_);
    }
    void TearDown() override {
        hid_select_device(nullptr);
        hid_platform_install(nullptr);
        hid_hidraw_backend_destroy(backend_);
        std::filesystem::remove_all(root_);
    }

    // Puts headset `uniq` (serial number; "" for none) on hidrawN; "" removes the node.
    void place(int n, const std::string& uniq, const std::string& phys = "usb-1/input3") {
        const std::string node = "hidraw" + std::to_string(n);
        const std::filesystem::path device = root_ + "/sys/class/hidraw/" + node + "/device";
        std::filesystem::remove_all(root_ + "/sys/class/hidraw/" + node);
        std::filesystem::remove(root_ + "/dev/" + node);
        if (uniq == "-") return;
        std::filesystem::create_directories(device);
        std::filesystem::copy_file(HALVIK_HIDRAW_FIXTURE_DIR
                                   "/sys/class/hidraw/hidraw0/device/report_descriptor",
                                   device / "report_descriptor");
        std::ofstream(device / "uevent")
            << "HID_ID=0003:00002D5A:00000A41\nHID_PHYS=" << phys << "\nHID_UNIQ=" << uniq << "\n";
        std::ofstream(root_ + "/dev/" + node) << "";
    }

    // The node a search under the selection finds; "" for none.
    std::string found() {
        hid_device_properties props;
        return hid_find_device(kFixtureProduct, &props) ? props.identity : "";
    }

    // What hid_select_device answers in a process of its own, and whether the headset it
    // chose opens there.
    std::pair<int, bool> selectInAnotherProcess(const char* identity) {
        int result[2];
        EXPECT_EQ(pipe(result), 0);
        const pid_t child = fork();
        if (child == 0) {
            const hid_selection selected = hid_select_device(identity);
            const bool opened = selected == HID_SELECTED && hid_open(kFixtureProduct) != nullptr;
            const char answer[2] = {static_cast<char>(selected), static_cast<char>(opened)};
            [[maybe_unused]] const ssize_t n = write(result[1], answer, 2);
            _exit(0);
        }
        close(result[1]);
        char answer[2] = {-1, 0};
        EXPECT_EQ(read(result[0], answer, 2), 2);
        close(result[0]);
        waitpid(child, nullptr, 0);
        return {answer[0], answer[1] != 0};
    }

    std::string root_;
    hid_platform_backend* backend_ = nullptr;
};

TEST_F(HidrawIdentityTest, TheSelectionFollowsItsHeadsetAndNeverTakesItsOldNode) {
    place(0, "NEIGHBOUR");
    place(1, "CHOSEN");
    ASSERT_EQ(hid_select_device("serial:CHOSEN"), HID_SELECTED);
    EXPECT_EQ(found(), "hidraw1");
    // Both re-enumerated, the chosen one first: it takes the lowest number.
    place(0, "CHOSEN");
    place(1, "NEIGHBOUR");
    EXPECT_EQ(found(), "hidraw0");
    // Gone, with the neighbour on its old node: nothing is found, and the newcomer is named.
    place(0, "-");
    place(1, "NEIGHBOUR");
    place(2, "NEWCOMER");
    hid_clear_stranger();
    EXPECT_EQ(found(), "");
    char stranger[128];
    ASSERT_TRUE(hid_stranger(stranger, sizeof stranger));
    EXPECT_EQ(std::string(stranger), "serial:NEWCOMER on " + root_ + "/dev/hidraw2");
}

TEST_F(HidrawIdentityTest, WithoutSerialsThePortTellsHeadsetsApartOrNothingDoes) {
    place(0, "", "usb-0000:00:14.0-2/input3");
    place(1, "", "usb-0000:00:14.0-3/input3");
    ASSERT_EQ(hid_select_device("port:usb-0000:00:14.0-3/input3"), HID_SELECTED);
    place(0, "", "usb-0000:00:14.0-3/input3");
    place(1, "", "usb-0000:00:14.0-2/input3");
    EXPECT_EQ(found(), "hidraw0");
    place(1, "", "usb-0000:00:14.0-3/input3");
    EXPECT_EQ(found(), "");
    EXPECT_EQ(hid_select_device("port:usb-0000:00:14.0-3/input3"), HID_SELECT_AMBIGUOUS);
}

// The lock follows the identity: held by the job from its choice, through the headset's
// renumbering, and a neighbour stays free.
TEST_F(HidrawIdentityTest, TheLockAcrossProcessesIsPerIdentity) {
    place(0, "CHOSEN");
    place(1, "NEIGHBOUR");
    ASSERT_EQ(hid_select_device("serial:CHOSEN"), HID_SELECTED);
    EXPECT_EQ(selectInAnotherProcess("serial:CHOSEN"), std::make_pair(int{HID_SELECT_BUSY}, false));
    EXPECT_EQ(selectInAnotherProcess("serial:NEIGHBOUR"), std::make_pair(int{HID_SELECTED}, true));
    place(0, "NEIGHBOUR");
    place(1, "CHOSEN");
    hid_device* device = hid_open(kFixtureProduct);
    EXPECT_NE(device, nullptr);
    hid_close(device);
    EXPECT_EQ(selectInAnotherProcess("serial:CHOSEN"), std::make_pair(int{HID_SELECT_BUSY}, false));
    hid_select_device(nullptr);
    EXPECT_EQ(selectInAnotherProcess("serial:CHOSEN"), std::make_pair(int{HID_SELECTED}, true));
}

}  // namespace
