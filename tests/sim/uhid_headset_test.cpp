/*
 * Tests the bridge that presents a VirtualHeadset to the kernel through /dev/uhid, with a
 * socketpair standing in for the character device. FakeUhid holds the kernel's end and reads and
 * writes whole uhid_event messages, while the bridge gets the other end through UhidSetup. A
 * temporary sysfs tree lets the bridge find its hidraw node by device name, and NodeLog collects
 * the node paths the bridge reports through onNode, so the test can wait for them. Separate tests
 * check that the generated report descriptor parses back into what enumeration expects and that
 * access errors carry advice.
 */
#include "sim/uhid_headset.h"

#include <gtest/gtest.h>
#include <linux/uhid.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/hid_report_descriptor.h"
#include "device/hid_transport.h"
#include "sim/virtual_headset.h"
#include "sim/virtual_headset_options.h"

namespace {

// Upper bound on waiting for a kernel-side message or a node announcement; when it runs out,
// next() gives nullopt and waitFor gives what has arrived, so a silent bridge fails the test
// instead of hanging it.
constexpr int kEventWaitMs = 5000;

// The EXPECT flags a description that does not parse, so the cases only use descriptions meant to
// be valid.
VirtualHeadsetConfig config_of(const char* description) {
    auto parsed = parseVirtualHeadsetOptions(description);
    EXPECT_TRUE(std::holds_alternative<VirtualHeadsetConfig>(parsed));
    return std::get<VirtualHeadsetConfig>(parsed);
}

// The descriptor goes through the device-side parser, so the test checks what enumeration reads
// rather than raw bytes: exactly one usage pair and the largest input report, 8 for the keyboard
// case and 1023 for the others.
TEST(UhidHeadset, ReportDescriptorIsWhatEnumerationSees) {
    const struct {
        const char* description;
        hid_usage_pair usage;
        int32_t max_input;
    } cases[] = {
        {"0x3350", {0xFF00, 1}, 1023},
        {"0x3350,usage=0xFF00:2", {0xFF00, 2}, 1023},
        {"0x3350,usage=0x000C:0x0001", {0x000C, 1}, 1023},
        {"0x3350,keyboard", {0x0001, 6}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const std::vector<uint8_t> d = uhidReportDescriptor(config_of(c.description));
        hid_descriptor_summary summary{};
        // The parser returns 0 on success; an ASSERT here leaves the whole test, so later cases
        // are skipped after a descriptor that fails.
        ASSERT_EQ(hid_parse_report_descriptor(d.data(), d.size(), &summary), 0);
        ASSERT_EQ(summary.usage_pair_count, 1u);
        EXPECT_EQ(summary.usage_pairs[0].usage_page, c.usage.usage_page);
        EXPECT_EQ(summary.usage_pairs[0].usage, c.usage.usage);
        EXPECT_EQ(summary.max_input_report_size, c.max_input);
    }
}

// ENOENT must mention loading the uhid module, EACCES and EPERM point at sudo or root, and EBUSY,
// given no specific advice here, must still carry its strerror text.
TEST(UhidHeadset, AccessProblemsSayWhatToDo) {
    EXPECT_NE(uhidAccessProblem("/dev/uhid", ENOENT).find("sudo modprobe uhid"), std::string::npos);
    EXPECT_NE(uhidAccessProblem("/dev/uhid", EACCES).find("sudo"), std::string::npos);
    EXPECT_NE(uhidAccessProblem("/dev/uhid", EPERM).find("root"), std::string::npos);
    EXPECT_NE(uhidAccessProblem("/dev/uhid", EBUSY).find(std::strerror(EBUSY)), std::string::npos);
}

// The kernel's side of /dev/uhid: one event per SOCK_SEQPACKET message, as the character
// device takes and gives them.
class FakeUhid {
  public:
    // SOCK_SEQPACKET keeps message boundaries, so each write is read back as exactly one
    // uhid_event; only fds_[0] is closed here, fds_[1] being handed out through bridgeEnd.
    FakeUhid() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds_), 0); }
    ~FakeUhid() { ::close(fds_[0]); }
    int bridgeEnd() const { return fds_[1]; }

    // A timeout, a read error or end of stream (read returning 0 once the other end closes) all
    // give nullopt.
    std::optional<uhid_event> next() {
        pollfd p{fds_[0], POLLIN, 0};
        if (::poll(&p, 1, kEventWaitMs) != 1) return std::nullopt;
        uhid_event ev{};
        if (::read(fds_[0], &ev, sizeof(ev)) <= 0) return std::nullopt;
        return ev;
    }
    void send(const uhid_event& ev) {
        ASSERT_EQ(::write(fds_[0], &ev, sizeof(ev)), ssize_t(sizeof(ev)));
    }
    // Zero-pads the report to HID_REQUEST_SIZE, so a two-byte request such as {report id, command}
    // arrives at full request length.
    void output(std::vector<uint8_t> report) {
        report.resize(HID_REQUEST_SIZE);
        uhid_event ev{};
        ev.type = UHID_OUTPUT;
        ev.u.output.size = static_cast<uint16_t>(report.size());
        ev.u.output.rtype = UHID_OUTPUT_REPORT;
        std::copy(report.begin(), report.end(), ev.u.output.data);
        send(ev);
    }

  private:
    int fds_[2] = {-1, -1};
};

// The nodes the bridge announced, in order.
class NodeLog {
  public:
    void add(const std::string& node) {
        std::lock_guard lock(mutex_);
        nodes_.push_back(node);
        cv_.notify_all();
    }
    // Returns the list as it stands once count is reached or the wait runs out, so a missing
    // announcement shows as a mismatched vector.
    std::vector<std::string> waitFor(size_t count) {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::milliseconds(kEventWaitMs),
                     [&] { return nodes_.size() >= count; });
        return nodes_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> nodes_;
};

// The create event must carry the identity built from the config and setup: the serial and port
// given in the description, the model name with the tag "#t1" appended, and the full report
// descriptor byte for byte.
void expect_create(const std::optional<uhid_event>& ev, const VirtualHeadsetConfig& config) {
    ASSERT_TRUE(ev.has_value());
    ASSERT_EQ(ev->type, UHID_CREATE2);
    const auto& c = ev->u.create2;
    EXPECT_EQ(c.bus, 0x03);  // USB
    EXPECT_EQ(c.vendor, hid_vendor_id());
    EXPECT_EQ(c.product, config.productId);
    EXPECT_STREQ(reinterpret_cast<const char*>(c.uniq), "test-headset-1");
    EXPECT_STREQ(reinterpret_cast<const char*>(c.phys), "usb-test-1/input0");
    EXPECT_STREQ(reinterpret_cast<const char*>(c.name), "Virtual headset VX-E v1.0 #t1");
    const std::vector<uint8_t> descriptor = uhidReportDescriptor(config);
    ASSERT_EQ(c.rd_size, descriptor.size());
    EXPECT_TRUE(std::equal(descriptor.begin(), descriptor.end(), c.rd_data));
}

class UhidBridgeTest : public ::testing::Test {
  protected:
    // The uevent in hidraw7 names the bridge's device, so the bridge is expected to report
    // /dev/hidraw7 and not hidraw2.
    void SetUp() override {
        char pattern[] = "/tmp/uhid-sysfs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        sysfs_ = pattern;
        const auto device = sysfs_ / "class/hidraw/hidraw7/device";
        std::filesystem::create_directories(device);
        std::ofstream(device / "uevent") << "HID_ID=0003:00002D5A:00003350\n"
                                            "HID_NAME=Virtual headset VX-E v1.0 #t1\n"
                                            "HID_UNIQ=test-headset-1\n";
        // Another device with the same serial number: the node is found by the name alone.
        std::filesystem::create_directories(sysfs_ / "class/hidraw/hidraw2/device");
        std::ofstream(sysfs_ / "class/hidraw/hidraw2/device/uevent")
            << "HID_NAME=Virtual headset VX-E v1.0 #t2\nHID_UNIQ=test-headset-1\n";
    }
    void TearDown() override { std::filesystem::remove_all(sysfs_); }

    UhidSetup setup() {
        UhidSetup s;
        s.uhidFd = kernel_.bridgeEnd();
        s.sysfsRoot = sysfs_.string();
        s.tag = "#t1";
        s.onNode = [this](const std::string& node) { nodes_.add(node); };
        return s;
    }

    std::filesystem::path sysfs_;
    FakeUhid kernel_;
    NodeLog nodes_;
};

// Requests in, replies out, feature requests refused at once; leaving the bus destroys the
// device and coming back creates it again.
TEST_F(UhidBridgeTest, CarriesTheConversationAndFollowsTheHeadsetOnAndOffTheBus) {
    // remove-at-block=1 makes the headset leave the bus when data block 1 arrives; serial and port
    // match what expect_create checks.
    const VirtualHeadsetConfig config = config_of(
        "0x3350,version=1.2.0build7,remove-at-block=1,serial=test-headset-1,port=usb-test-1/"
        "input0");
    VirtualHeadset headset(config);
    // create gives either the bridge or an error string, which is printed when the ASSERT fails.
    auto created = UhidHeadset::create(headset, setup());
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<UhidHeadset>>(created))
        << std::get<std::string>(created);
    expect_create(kernel_.next(), config);
    EXPECT_EQ(nodes_.waitFor(1), std::vector<std::string>{"/dev/hidraw7"});

    kernel_.output({HID_REQUEST_REPORT_ID, HID_CMD_VERSION});
    std::optional<uhid_event> reply = kernel_.next();
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->type, UHID_INPUT2);
    // At the reply report's declared length, zero-padded: the kernel drops shorter reports.
    std::vector<uint8_t> expected = {HID_REPLY_REPORT_ID, HID_CMD_VERSION, 0, 1, 2, 2, 0, 7};
    expected.resize(HID_REQUEST_SIZE);
    EXPECT_EQ(
        std::vector<uint8_t>(reply->u.input2.data, reply->u.input2.data + reply->u.input2.size),
        expected);

    // The reply must echo the request's id; 41 is arbitrary and only checked back.
    uhid_event get{};
    get.type = UHID_GET_REPORT;
    get.u.get_report.id = 41;
    kernel_.send(get);
    reply = kernel_.next();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->type, UHID_GET_REPORT_REPLY);
    EXPECT_EQ(reply->u.get_report_reply.id, 41u);
    EXPECT_EQ(reply->u.get_report_reply.err, EIO);

    kernel_.output({HID_REQUEST_REPORT_ID, 0x06, 0x00, 0x01, 0xAA});  // data block 1: it leaves
    reply = kernel_.next();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->type, UHID_DESTROY);
    // Leaving the bus is announced as an empty node path.
    EXPECT_EQ(nodes_.waitFor(2), (std::vector<std::string>{"/dev/hidraw7", ""}));

    // Plugging back in must send a fresh create with the same identity and announce the same node
    // again.
    headset.plug();
    expect_create(kernel_.next(), config);
    EXPECT_EQ(nodes_.waitFor(3), (std::vector<std::string>{"/dev/hidraw7", "", "/dev/hidraw7"}));

    // Replacing the variant's value destroys the unique_ptr and with it the bridge, which must
    // send a final UHID_DESTROY.
    created = std::string();  // the bridge goes, and its device with it
    reply = kernel_.next();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->type, UHID_DESTROY);
}

}  // namespace
