/*
 * Tests the hidraw platform backend against a fake device world: a temporary directory of plain
 * files for the nodes and a copy of a sysfs fixture tree. HidrawBackendTest covers enumeration
 * order and node properties, which names open, retries while permissions refuse a fresh node, and
 * naming a headset whose node refuses the user; HookClock makes those retries cost no time and
 * lets a test act between them, and UnprivilegedUser drops root so permissions apply. HidrawIoTest
 * adopts one end of a socket pair as a handle, sends reports from the other end, and uses Recorder
 * to check the order of handler calls; the last tests check what write_report returns.
 */
#include "device/hid_hidraw.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/device_clock.h"
#include "device/hid_hidraw_io.h"
#include "device/hid_transport.h"

namespace {

// Bounds Recorder::wait_for, so a missing event fails the test rather than hanging it.
constexpr auto kEventWait = std::chrono::seconds(5);

// ---------------------------------------------------------------------------------------
// Enumeration and opening

struct NodeExpectation {
    std::string identity;
    // -1 where the node's uevent gives no product, as for hidraw10 in the expected table.
    int32_t vendor_id;
    int32_t product_id;
    uint32_t primary_usage_page;
    uint32_t primary_usage;
    size_t usage_pair_count;
    int32_t max_input_report_size;
};

// The callback's return value tells the backend whether to go on: with stop_after 1 the first node
// makes the size 1, 1 < 1 is false, and enumeration ends. The default SIZE_MAX visits every node.
std::vector<hid_device_properties> enumerate(const hid_platform_backend* backend,
                                             size_t stop_after = SIZE_MAX) {
    struct Visit {
        std::vector<hid_device_properties> seen;
        size_t stop_after;
    } visit{{}, stop_after};
    backend->enumerate(
        backend->ctx,
        [](void* arg, const hid_device_properties* props) {
            auto* v = static_cast<Visit*>(arg);
            v->seen.push_back(*props);
            return v->seen.size() < v->stop_after;
        },
        &visit);
    return visit.seen;
}

class HidrawBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in pattern itself, so the array holds the created path
        // afterwards.
        char pattern[] = "/tmp/hidraw-dev-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dev_root_ = pattern;
        // Open to every user: the permission test opens nodes as an unprivileged user.
        ASSERT_EQ(chmod(dev_root_.c_str(), 0755), 0);
        // The sysfs tree is read by that user too: a copy, since the source tree may lie under a
        // directory closed to others (a clone in a private temporary directory).
        char sys_pattern[] = "/tmp/hidraw-sys-XXXXXX";
        ASSERT_NE(mkdtemp(sys_pattern), nullptr);
        sys_root_ = sys_pattern;
        ASSERT_EQ(chmod(sys_root_.c_str(), 0755), 0);
        // Recursive, so the whole fixture tree under sys is copied into the new root.
        std::filesystem::copy(HALVIK_HIDRAW_FIXTURE_DIR "/sys", sys_root_ + "/sys",
                              std::filesystem::copy_options::recursive);
        backend_ = hid_hidraw_backend_create((sys_root_ + "/sys").c_str(), dev_root_.c_str());
        ASSERT_NE(backend_, nullptr);
    }

    // Only nodes made by make_node are unlinked, which leaves dev_root_ empty for rmdir;
    // remove_all takes an error_code so a failure does not throw from TearDown.
    void TearDown() override {
        hid_hidraw_backend_destroy(backend_);
        for (const std::string& node : nodes_) {
            unlink(node.c_str());
        }
        rmdir(dev_root_.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(sys_root_, ignored);
    }

    // EXPECT rather than ASSERT, since an ASSERT cannot return from a function that returns a
    // value. Mode 0 gives a node that only root can open.
    std::string make_node(const char* name, mode_t mode) {
        std::string path = dev_root_ + "/" + name;
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, mode);
        EXPECT_GE(fd, 0);
        close(fd);
        nodes_.push_back(path);
        return path;
    }

    hid_platform_backend* backend_ = nullptr;
    std::string dev_root_;
    std::string sys_root_;
    std::vector<std::string> nodes_;
};

// hidraw0 is a headset, hidraw2 a keyboard, hidraw3 a headset whose descriptor is missing,
// hidraw10 a headset whose uevent lacks the product; hidraw-old is no hidraw node name.
TEST_F(HidrawBackendTest, EnumeratesNodesInNumericOrderWithTheirProperties) {
    // hidraw10 comes after hidraw3 although it sorts before hidraw2 as text, so the order checked
    // is numeric.
    const NodeExpectation expected[] = {
        {"hidraw0", 0x2D5A, 0x0A41, 0xFF00, 1, 1, 64},
        {"hidraw2", 0x1234, 0x5678, 0x01, 6, 1, 8},
        {"hidraw3", 0x2D5A, 0x0A42, 0, 0, 0, 0},
        {"hidraw10", -1, -1, 0xFF00, 1, 1, 64},
    };
    const std::vector<hid_device_properties> seen = enumerate(backend_);
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        const NodeExpectation& e = expected[i];
        const hid_device_properties& p = seen[i];
        SCOPED_TRACE(e.identity);
        EXPECT_EQ(std::string(p.identity), e.identity);
        EXPECT_EQ(p.vendor_id, e.vendor_id);
        EXPECT_EQ(p.product_id, e.product_id);
        EXPECT_EQ(p.primary_usage_page, e.primary_usage_page);
        EXPECT_EQ(p.primary_usage, e.primary_usage);
        ASSERT_EQ(p.usage_pair_count, e.usage_pair_count);
        // Nodes without a descriptor have no usage pairs, so the first pair is checked only when
        // one exists.
        if (e.usage_pair_count > 0) {
            EXPECT_EQ(p.usage_pairs[0].usage_page, e.primary_usage_page);
            EXPECT_EQ(p.usage_pairs[0].usage, e.primary_usage);
        }
        EXPECT_EQ(p.max_input_report_size, e.max_input_report_size);
    }
}

TEST_F(HidrawBackendTest, EnumerationStopsWhenAskedAndToleratesAMissingTree) {
    EXPECT_EQ(enumerate(backend_, 1).size(), 1u);
    // A sysfs root that does not exist enumerates nothing instead of failing.
    hid_platform_backend* empty = hid_hidraw_backend_create("/nonexistent-sysfs", "/dev");
    EXPECT_TRUE(enumerate(empty).empty());
    hid_hidraw_backend_destroy(empty);
}

TEST_F(HidrawBackendTest, OpensOnlyNodeNames) {
    make_node("hidraw5", 0600);
    hid_platform_handle* handle = nullptr;
    ASSERT_EQ(backend_->open(backend_->ctx, "hidraw5", &handle), 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(backend_->close(handle), 0);

    // A well-formed name with no node gives ENOENT; the malformed names below give EINVAL.
    EXPECT_EQ(backend_->open(backend_->ctx, "hidraw9", &handle), ENOENT);
    EXPECT_EQ(handle, nullptr);
    // Covers an empty name, a missing or non-digit number, a leading zero, path separators, a
    // number too long and another prefix.
    for (const char* bad : {"", "hidraw", "hidrawx", "hidraw05", "../hidraw5", "hidraw5/..",
                            "/dev/hidraw5", "hidraw5/x", "hidraw1234567890", "ttyS0"}) {
        SCOPED_TRACE(bad);
        // The handle is set to a non-null value first, so the check below shows that a refused
        // open resets it to null.
        handle = reinterpret_cast<hid_platform_handle*>(&handle);
        EXPECT_EQ(backend_->open(backend_->ctx, bad, &handle), EINVAL);
        EXPECT_EQ(handle, nullptr);
    }
    EXPECT_EQ(backend_->open(backend_->ctx, nullptr, &handle), EINVAL);
}

// Sleeps cost no time; each one runs a hook, so a test can change the world between retries.
struct HookClock {
    // Counts sleeps; on_sleep receives the count, starting at 1.
    int sleeps = 0;
    std::function<void(int)> on_sleep;
    // Time always reads 0, each sleep bumps the count and runs the hook, and the
    // condition-variable wait returns false without waiting.
    device_clock_ops ops{
        [](void*) { return uint32_t{0}; },
        [](void* self, uint32_t) {
            auto* c = static_cast<HookClock*>(self);
            c->on_sleep(++c->sleeps);
        },
        [](void*, std::condition_variable&, std::unique_lock<std::mutex>&, uint32_t) {
            return false;
        },
        this,
    };
    // The ops refer to this object through `this`, so they stay installed only for its lifetime.
    HookClock() { device_clock_install(&ops); }
    ~HookClock() { device_clock_install(nullptr); }
};

// Permissions only bind an unprivileged user: as root, the test runs as "nobody" meanwhile.
class UnprivilegedUser {
  public:
    static constexpr uid_t kNobody = 65534;
    // The node is given to nobody, so that once euid is nobody, the chmod in a test's hook is done
    // by the owner and a mode of 0600 admits the opener. Not running as root, no switch is needed.
    explicit UnprivilegedUser(const std::string& owned_path) {
        if (geteuid() == 0) {
            EXPECT_EQ(chown(owned_path.c_str(), kNobody, static_cast<gid_t>(-1)), 0);
            EXPECT_EQ(seteuid(kNobody), 0);
            switched_ = true;
        }
    }
    // Restores root, so the rest of the test and TearDown run with the rights they started with.
    ~UnprivilegedUser() {
        if (switched_) {
            EXPECT_EQ(seteuid(0), 0);
        }
    }

  private:
    bool switched_ = false;
};

// Access is granted during the second sleep, and the open is expected to succeed after exactly two
// sleeps: it retries after each sleep and stops at the first success.
TEST_F(HidrawBackendTest, FreshNodeRefusedByPermissionsIsRetriedUntilUdevGrantsAccess) {
    const std::string path = make_node("hidraw6", 0);
    HookClock clock;
    constexpr int kGrantAtSleep = 2;
    clock.on_sleep = [&](int sleep) {
        if (sleep == kGrantAtSleep) {
            EXPECT_EQ(chmod(path.c_str(), 0600), 0);
        }
    };
    hid_platform_handle* handle = nullptr;
    {
        UnprivilegedUser user(path);
        EXPECT_EQ(backend_->open(backend_->ctx, "hidraw6", &handle), 0);
    }
    EXPECT_EQ(clock.sleeps, kGrantAtSleep);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(backend_->close(handle), 0);
}

// The hook never grants access, so the open gives up with EACCES after at least one retry.
TEST_F(HidrawBackendTest, FreshNodeThatStaysRefusedGivesUp) {
    const std::string path = make_node("hidraw7", 0);
    HookClock clock;
    clock.on_sleep = [](int) {};
    hid_platform_handle* handle = nullptr;
    {
        UnprivilegedUser user(path);
        EXPECT_EQ(backend_->open(backend_->ctx, "hidraw7", &handle), EACCES);
    }
    EXPECT_GT(clock.sleeps, 0);
    EXPECT_EQ(handle, nullptr);
}

// hidraw0 is a headset (product 0x0A41) in the fixture tree; hidraw3 is not a match.
TEST_F(HidrawBackendTest, AHeadsetWhoseNodeRefusesTheUserIsNamedByItsPath) {
    HookClock clock;
    clock.on_sleep = [](int) {};
    hid_platform_install(backend_);
    const struct {
        const char* name;
        bool create;
        mode_t mode;
        bool inaccessible;
    } cases[] = {
        {"refused", true, 0, true},
        {"open to the user", true, 0666, false},
        {"node missing", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dev_root_ + "/hidraw0";
        if (c.create) make_node("hidraw0", c.mode);
        char node[PATH_MAX] = {};
        {
            // Only an existing node can be handed to nobody, so the user switch is skipped in the
            // missing-node case.
            std::optional<UnprivilegedUser> user;
            if (c.create) user.emplace(path);
            hid_device* device = hid_open(0x0A41);
            EXPECT_EQ(device != nullptr, c.create && !c.inaccessible);
            hid_close(device);
            // Only the refused node is reported; 0x0A42, the product of hidraw3, is never named,
            // since hidraw3 does not match.
            EXPECT_EQ(hid_find_inaccessible(0x0A41, node, sizeof(node)), c.inaccessible);
            EXPECT_FALSE(hid_find_inaccessible(0x0A42, node, sizeof(node)));
        }
        if (c.inaccessible) {
            EXPECT_EQ(std::string(node), path);
        }
        // The node is removed after each case, so the next case starts without it.
        unlink(path.c_str());
    }
    hid_platform_install(nullptr);
}

// ---------------------------------------------------------------------------------------
// Input and output over a descriptor that behaves like a node: a SOCK_SEQPACKET socket
// keeps report boundaries, one read() per report.

// What the handlers saw, in order: "report <bytes>", "error <errno>", "removed", "cancelled".
class Recorder {
  public:
    // Each handler records one event through ctx, which is this Recorder; reports are recorded by
    // their length, so zero bytes inside a report are kept.
    hid_input_handlers handlers() {
        return hid_input_handlers{
            [](void* ctx, const uint8_t* data, size_t length) {
                static_cast<Recorder*>(ctx)->add(
                    "report " + std::string(reinterpret_cast<const char*>(data), length));
            },
            [](void* ctx, int32_t error) {
                static_cast<Recorder*>(ctx)->add("error " + std::to_string(error));
            },
            [](void* ctx) { static_cast<Recorder*>(ctx)->add("removed"); },
            [](void* ctx) { static_cast<Recorder*>(ctx)->add("cancelled"); },
            this,
        };
    }

    // The events once there are at least `count` of them, or after the wait ran out.
    std::vector<std::string> wait_for(size_t count) {
        std::unique_lock lock(mutex_);
        // Returns whatever has arrived even when the wait runs out, so a shortfall shows as a
        // failed comparison.
        changed_.wait_for(lock, kEventWait, [&] { return events_.size() >= count; });
        return events_;
    }

    std::vector<std::string> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

  private:
    // Locks and notifies, so wait_for on the test thread sees each event as it is delivered.
    void add(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

class HidrawIoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
        // The handle owns fds[0]; the test writes and reads through peer_.
        handle_ = hid_hidraw_adopt_fd(fds[0]);
        peer_ = fds[1];
        ASSERT_NE(handle_, nullptr);
    }

    void TearDown() override {
        // A test that already closed the handle set it to null, so it is not closed twice.
        if (handle_ != nullptr) {
            EXPECT_EQ(ops_->close(handle_), 0);
        }
        close_peer();
    }

    void send_report(const std::string& report) {
        ASSERT_EQ(send(peer_, report.data(), report.size(), 0),
                  static_cast<ssize_t>(report.size()));
    }

    void close_peer() {
        if (peer_ >= 0) {
            // peer_ is set to -1, so a second call, as from TearDown, closes nothing.
            close(peer_);
            peer_ = -1;
        }
    }

    // Closes the handle now, so that every handler call has happened.
    void close_handle() {
        EXPECT_EQ(ops_->close(handle_), 0);
        handle_ = nullptr;
    }

    const hid_platform_backend* ops_ = hid_hidraw_default_backend();
    hid_platform_handle* handle_ = nullptr;
    int peer_ = -1;
    Recorder recorder_;
};

using Events = std::vector<std::string>;

// With an 8-byte buffer the 17-byte second report arrives as its first 8 bytes, 0x02 and
// "0123456"; the 4- and 2-byte reports arrive whole. A second start_input on the same handle gives
// EALREADY. After cancel, "cancelled" is the fourth event, and closing adds none.
TEST_F(HidrawIoTest, DeliversReportsInOrderCutToTheBufferAndCancelledLast) {
    constexpr size_t kBufferSize = 8;
    const hid_input_handlers handlers = recorder_.handlers();
    ASSERT_EQ(ops_->start_input(handle_, kBufferSize, &handlers), 0);
    EXPECT_EQ(ops_->start_input(handle_, kBufferSize, &handlers), EALREADY);

    send_report(
        "\x02"
        "abc");
    send_report(
        "\x02"
        "0123456789abcdef");
    send_report(
        "\x03"
        "z");
    EXPECT_EQ(recorder_.wait_for(3), (Events{"report \x02"
                                             "abc",
                                             "report \x02"
                                             "0123456",
                                             "report \x03"
                                             "z"}));

    ops_->cancel(handle_);
    EXPECT_EQ(recorder_.wait_for(4).back(), "cancelled");
    close_handle();
    EXPECT_EQ(recorder_.events().size(), 4u);
}

TEST_F(HidrawIoTest, PeerClosingIsOneRemovalAfterTheQueuedReports) {
    const hid_input_handlers handlers = recorder_.handlers();
    ASSERT_EQ(ops_->start_input(handle_, 64, &handlers), 0);
    send_report(
        "\x02"
        "one");
    send_report(
        "\x02"
        "two");
    // Closing the peer ends the stream after the two queued reports, which are still delivered
    // before the single "removed".
    close_peer();
    EXPECT_EQ(recorder_.wait_for(3), (Events{"report \x02"
                                             "one",
                                             "report \x02"
                                             "two",
                                             "removed"}));

    ops_->cancel(handle_);
    EXPECT_EQ(recorder_.wait_for(4).back(), "cancelled");
    close_handle();
    EXPECT_EQ(recorder_.events(), (Events{"report \x02"
                                          "one",
                                          "report \x02"
                                          "two",
                                          "removed", "cancelled"}));
}

TEST_F(HidrawIoTest, CloseWithoutCancelStillEndsDelivery) {
    const hid_input_handlers handlers = recorder_.handlers();
    ASSERT_EQ(ops_->start_input(handle_, 64, &handlers), 0);
    // Closing without cancel still delivers exactly one "cancelled".
    close_handle();
    EXPECT_EQ(recorder_.events(), Events{"cancelled"});
}

TEST_F(HidrawIoTest, ReadFailureIsOneErrorThenWaitsForCancel) {
    // A directory polls readable and refuses read() with EISDIR.
    const int dir = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    // The descriptor is adopted into a handle of its own and closed by the test, not by TearDown.
    hid_platform_handle* handle = hid_hidraw_adopt_fd(dir);
    const hid_input_handlers handlers = recorder_.handlers();
    ASSERT_EQ(ops_->start_input(handle, 64, &handlers), 0);
    EXPECT_EQ(recorder_.wait_for(1), Events{"error " + std::to_string(EISDIR)});

    ops_->cancel(handle);
    EXPECT_EQ(ops_->close(handle), 0);
    EXPECT_EQ(recorder_.events(), (Events{"error " + std::to_string(EISDIR), "cancelled"}));
}

TEST_F(HidrawIoTest, WritesOneWholeReport) {
    // A whole 1023-byte report: 0x01, then byte i set to i truncated to eight bits, so a shifted
    // or cut report shows.
    std::string report(1023, '\0');
    report[0] = 0x01;
    for (size_t i = 1; i < report.size(); ++i) {
        report[i] = static_cast<char>(i);
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(report.data());
    ASSERT_EQ(ops_->write_report(handle_, bytes, report.size()), 0);

    std::string received(2048, '\0');
    // MSG_DONTWAIT, since the report must already be there once write_report returned; the
    // 2048-byte buffer would reveal a longer message.
    const ssize_t n = recv(peer_, received.data(), received.size(), MSG_DONTWAIT);
    ASSERT_EQ(n, static_cast<ssize_t>(report.size()));
    received.resize(static_cast<size_t>(n));
    EXPECT_EQ(received, report);

    // A null buffer and a zero length are both refused with EINVAL.
    EXPECT_EQ(ops_->write_report(handle_, nullptr, report.size()), EINVAL);
    EXPECT_EQ(ops_->write_report(handle_, bytes, 0), EINVAL);
}

TEST(HidrawIo, WriteFailuresReturnTheReason) {
    const hid_platform_backend* ops = hid_hidraw_default_backend();
    // 1 MiB, more than the socket below can take without a reader.
    const std::vector<uint8_t> big(1 << 20, 0x01);

    // Refused outright: the node is not open for writing.
    const int read_only = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(read_only, 0);
    hid_platform_handle* refusing = hid_hidraw_adopt_fd(read_only);
    // The descriptor is read-only, so the write fails and write_report returns EBADF.
    EXPECT_EQ(ops->write_report(refusing, big.data(), 1), EBADF);
    EXPECT_EQ(ops->close(refusing), 0);

    // Taken in part: a full non-blocking stream accepts only what fits.
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
    hid_platform_handle* partial = hid_hidraw_adopt_fd(fds[0]);
    // The non-blocking stream takes only part of the report, and that partial write is reported as
    // EIO.
    EXPECT_EQ(ops->write_report(partial, big.data(), big.size()), EIO);
    EXPECT_EQ(ops->close(partial), 0);
    close(fds[1]);
}

}  // namespace
