/*
 * Exercises the HID transport against two backends. One is a fake platform backend built from a
 * fixed device list, used for enumeration, open failures and refused closes. The other is the
 * simulated backend, where a ScriptedDevice answers each write with the next queued batch of
 * reports, removals or input errors. Fake-backend tests install the backend in SetUp and uninstall
 * it in TearDown; the capture-less backend lambdas reach the fixture's state through g_fake.
 * Transport tests follow one order: script the replies, open, send, wait until the simulator is
 * idle, then receive or exchange. ProblemLog captures the exact problem messages for comparison.
 */
#include "device/hid_transport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/device_clock.h"
#include "device/device_console.h"
#include "device/device_status.h"
#include "device/hid_sim.h"
#include "sim/simulated_bus.h"
#include "sim/virtual_clock.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The product ID most tests open; it appears in every problem message as "PID 0x3350".
constexpr uint16_t kHeadset = 0x3350;

// By default the result passes the vendor match: the vendor ID comes from hid_vendor_id and the
// primary page and usage are the vendor ones. Tests override the product, page or usage to make a
// match fail.
hid_device_properties headset_props(const char* identity, int32_t product,
                                    uint32_t page = HID_USAGE_PAGE_VENDOR,
                                    uint32_t usage = HID_USAGE_VENDOR) {
    // Value-initialised, so usage_pair_count starts at 0 and unused identity bytes are zero.
    hid_device_properties p{};
    // snprintf truncates to the field and always terminates, so a long identity cannot overrun it.
    std::snprintf(p.identity, sizeof p.identity, "%s", identity);
    p.vendor_id = hid_vendor_id();
    p.product_id = product;
    p.primary_usage_page = page;
    p.primary_usage = usage;
    // A nonzero size makes the transport set up input; tests that want no input set this to 0.
    p.max_input_report_size = 64;
    return p;
}

// Captures what the transport writes to its problem stream.
class ProblemLog {
  public:
    // The file is redirected before any transport call in scope, so the whole message written
    // during the test is captured.
    ProblemLog() : file_(std::tmpfile()) { device_console_redirect(nullptr, file_); }
    // The redirection is undone before fclose, so nothing can be written to a closed FILE.
    ~ProblemLog() {
        device_console_redirect(nullptr, nullptr);
        std::fclose(file_);
    }
    // Rewinds first, so each call returns everything written so far, not just what followed the
    // last read.
    std::string text() const {
        std::string out;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;)
            out.push_back(static_cast<char>(c));
        return out;
    }

  private:
    FILE* file_;
};

// --- A platform backend made of a fixed device list, for enumeration and open failures ---

struct FakePlatform {
    // Visited in order by enumerate; duplicates are kept, so tests can check deduplication.
    std::vector<hid_device_properties> devices;
    // A nonzero value makes open fail, free its handle and return this code.
    int32_t open_result = 0;
    // Returned as-is by start_input.
    int32_t start_result = 0;
    // Returned by close after the handle has already been freed.
    int32_t close_result = 0;
    // Counts every open call, including failed ones.
    int opens = 0;
};
// The backend callbacks are capture-less lambdas with a null ctx, so they reach the fixture's
// state through this pointer. It is set in SetUp and cleared in TearDown.
FakePlatform* g_fake = nullptr;

// A real heap object per open, so each handle has a distinct address and is freed by close or by a
// failed open.
struct hid_platform_handle_fake {
    int unused;
};

hid_platform_backend fake_backend() {
    return hid_platform_backend{
        .name = "fake",
        .ctx = nullptr,
        .enumerate =
            [](void*, bool (*visit)(void*, const hid_device_properties*), void* arg) {
                // Enumeration stops as soon as visit returns false.
                for (const auto& d : g_fake->devices) {
                    if (!visit(arg, &d)) return;
                }
            },
        .open =
            [](void*, const char*, hid_platform_handle** out) {
                ++g_fake->opens;
                *out = reinterpret_cast<hid_platform_handle*>(new hid_platform_handle_fake{});
                // On failure the handle is freed and *out is nulled, so the caller gets no handle
                // to close.
                if (g_fake->open_result != 0) {
                    delete reinterpret_cast<hid_platform_handle_fake*>(*out);
                    *out = nullptr;
                }
                return g_fake->open_result;
            },
        .start_input = [](hid_platform_handle*, size_t,
                          const hid_input_handlers*) { return g_fake->start_result; },
        .write_report = [](hid_platform_handle*, const uint8_t*, size_t) { return int32_t{0}; },
        .cancel = [](hid_platform_handle*) {},
        .close =
            [](hid_platform_handle* h) {
                // The handle is freed before close_result is returned, so a refused close still
                // releases it.
                delete reinterpret_cast<hid_platform_handle_fake*>(h);
                return g_fake->close_result;
            },
        .read_labels = nullptr,
        .lock_identity = nullptr,
        .unlock_identity = nullptr,
    };
}

class FakePlatformTest : public ::testing::Test {
  protected:
    // backend_ is a member, so the pointer given to hid_platform_install stays valid for the whole
    // test.
    void SetUp() override {
        g_fake = &fake_;
        backend_ = fake_backend();
        hid_platform_install(&backend_);
    }
    // The backend is uninstalled before g_fake is cleared, so no callback can run with a null
    // g_fake.
    void TearDown() override {
        hid_platform_install(nullptr);
        g_fake = nullptr;
    }
    FakePlatform fake_;
    hid_platform_backend backend_{};
};

struct MatchCase {
    const char* name;
    std::vector<hid_device_properties> devices;
    uint16_t wanted;
    // Product ID expected to be found, or 0 when no device should match.
    int32_t expected;  // product ID found, or 0 for none
};

// Lets gtest print a case by its name.
void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.name;
}

class EnumerationTest : public FakePlatformTest, public ::testing::WithParamInterface<MatchCase> {};

// When no product is wanted, hid_first_product_id must agree with hid_find_device.
TEST_P(EnumerationTest, FindsTheFirstMatchingHeadset) {
    fake_.devices = GetParam().devices;
    hid_device_properties found{};
    const bool ok = hid_find_device(GetParam().wanted, &found);
    // A failed find is folded into 0, so one expected value covers both found and not-found cases.
    EXPECT_EQ(ok ? found.product_id : 0, GetParam().expected);
    if (GetParam().wanted == 0) {
        EXPECT_EQ(hid_first_product_id(), GetParam().expected);
    }
}

// The primary usage is set to Generic Desktop keyboard, so a vendor match can come only from the
// pairs. Pairs are copied without a bound check, so callers pass only a few.
hid_device_properties with_pairs(hid_device_properties p, std::vector<hid_usage_pair> pairs) {
    p.primary_usage_page = 0x0001;
    p.primary_usage = 0x0006;
    p.usage_pair_count = pairs.size();
    for (size_t i = 0; i < pairs.size(); ++i)
        p.usage_pairs[i] = pairs[i];
    return p;
}

hid_device_properties other_vendor(hid_device_properties p) {
    p.vendor_id = hid_vendor_id() + 1;
    return p;
}

// In ExcludedProductsSkipped the first two products are excluded, so 0x3360 is found. In
// ExclusionLooksAtLow16Bits, 0x13160 is excluded because its low 16 bits are 0x3160. An excluded
// product is still found when asked for by its ID. With explicit pairs, only a pair of vendor page
// and vendor usage matches; page 0xFF00 with usage 2 does not.
INSTANTIATE_TEST_SUITE_P(
    Matching, EnumerationTest,
    ::testing::Values(
        MatchCase{"NothingConnected", {}, 0, 0},
        MatchCase{"OnlyExcludedProduct", {headset_props("a", 0x3160)}, 0, 0},
        MatchCase{
            "ExcludedProductsSkipped",
            {headset_props("a", 0x3120), headset_props("b", 0x6511), headset_props("c", 0x3360)},
            0,
            0x3360},
        MatchCase{"ExcludedProductFoundByItsId", {headset_props("a", 0x3160)}, 0x3160, 0x3160},
        MatchCase{"ExclusionLooksAtLow16Bits", {headset_props("a", 0x13160)}, 0, 0},
        MatchCase{"FirstInEnumerationOrder",
                  {headset_props("a", 0x5410), headset_props("b", 0x3350)},
                  0,
                  0x5410},
        MatchCase{"SpecificProduct",
                  {headset_props("a", 0x5410), headset_props("b", 0x3350)},
                  0x3350,
                  0x3350},
        MatchCase{"OtherVendor", {other_vendor(headset_props("a", 0x3350))}, 0, 0},
        MatchCase{"UnknownProduct", {headset_props("a", -1)}, 0, 0},
        MatchCase{"NotTheVendorUsage", {headset_props("a", 0x3350, 0xFF00, 2)}, 0, 0},
        MatchCase{"VendorUsageInPairs",
                  {with_pairs(headset_props("a", 0x3350), {{0x0C, 1}, {0xFF00, 1}})},
                  0,
                  0x3350},
        MatchCase{"NoPairs", {with_pairs(headset_props("a", 0x3350), {})}, 0, 0},
        MatchCase{"PairsWithoutVendorUsage",
                  {with_pairs(headset_props("a", 0x3350), {{0xFF00, 2}, {0x0C, 1}})},
                  0,
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

// Two entries share the identity "node-1", so only two devices are listed, in enumeration order,
// although the output has room for four.
TEST_F(FakePlatformTest, ListsADeviceSeenTwiceOnce) {
    fake_.devices = {headset_props("node-1", 0x3350), headset_props("node-1", 0x3350),
                     headset_props("node-2", 0x3360)};
    hid_device_properties out[4];
    ASSERT_EQ(hid_list_devices(0, out, 4), 2u);
    EXPECT_STREQ(out[0].identity, "node-1");
    EXPECT_STREQ(out[1].identity, "node-2");
}

TEST_F(FakePlatformTest, OpenFailuresAreLoggedAndYieldNothing) {
    fake_.devices = {headset_props("a", kHeadset)};
    {
        ProblemLog log;
        fake_.open_result = EACCES;
        // EACCES is 13 and is logged as the hex value 0x0000000D.
        EXPECT_EQ(hid_open(kHeadset), nullptr);
        EXPECT_EQ(log.text(), "[HID] Open PID 0x3350 failed: 0x0000000D\n");
    }
    {
        ProblemLog log;
        fake_.open_result = 0;
        // Open succeeds here but input setup fails. The message shows -3 rather than the ENOMEM
        // value.
        fake_.start_result = ENOMEM;
        EXPECT_EQ(hid_open(kHeadset), nullptr);
        EXPECT_EQ(log.text(), "[HID] Input setup PID 0x3350 failed: -3\n");
    }
    // 0x3360 is not enumerated, so open is never called and the open count stays at the two calls
    // above.
    EXPECT_EQ(hid_open(0x3360), nullptr);  // not connected: nothing opened
    EXPECT_EQ(fake_.opens, 2);
    EXPECT_EQ(hid_live_device_count(), 0);
}

TEST_F(FakePlatformTest, RefusedCloseIsReportedAndStillFrees) {
    fake_.devices = {headset_props("a", kHeadset)};
    // With no input there is no input cancellation, so close does not wait on one.
    fake_.devices[0].max_input_report_size = 0;  // no input: no cancellation to wait for
    hid_device* dev = hid_open(kHeadset);
    ASSERT_NE(dev, nullptr);
    ProblemLog log;
    fake_.close_result = EIO;
    // A refused close returns false and logs EIO as 0x00000005, yet the device is no longer
    // counted live.
    EXPECT_FALSE(hid_close(dev));
    EXPECT_EQ(log.text(), "[HID] Close PID 0x3350 failed: 0x00000005\n");
    EXPECT_EQ(hid_live_device_count(), 0);
    // A null device is refused rather than dereferenced.
    EXPECT_FALSE(hid_close(nullptr));
}

// --- Replies over the simulated backend, scripted per request ---

struct Push {
    Bytes report;
    // Delay passed to the simulator when the report is pushed.
    uint32_t delay_ms = 0;
    // For kRemoval and kError, report is ignored.
    enum Kind { kReport, kRemoval, kError } kind = kReport;
};

// Byte 0 is the reply report ID, byte 1 the command and byte 2 the status; any remaining bytes
// take fill. Short lengths skip the fields that do not fit, so reply(0x0B, 0, 2) carries no status
// byte.
Bytes reply(uint8_t command, uint8_t status, size_t length = HID_REPLY_SIZE, uint8_t fill = 0) {
    Bytes r(length, fill);
    r[0] = HID_REPLY_REPORT_ID;
    if (length > 1) r[1] = command;
    if (length > 2) r[2] = status;
    return r;
}

// A report the transport does not take as a reply. The tag keeps each one distinct.
Bytes noise(uint8_t tag) {
    return Bytes{0x05, tag, 0, 0, 0, 0, 0, 0};
}

// A device that answers each write with the next batch of its script.
class ScriptedDevice {
  public:
    // Registers the model with the simulator; the default input size is large enough for oversized
    // replies.
    explicit ScriptedDevice(int32_t max_input = 1024) {
        model_ =
            hid_sim_model{this, [](void*) { return true; }, &ScriptedDevice::on_write, nullptr};
        hid_device_properties props = headset_props("", kHeadset);
        props.max_input_report_size = max_input;
        id_ = hid_sim_register(&model_, &props);
    }
    // Unregisters, so the device does not outlive the test.
    ~ScriptedDevice() { hid_sim_unregister(id_); }

    // Each call queues one batch, and each batch answers exactly one write.
    void then(std::vector<Push> batch) {
        std::lock_guard g(m_);
        script_.push_back(std::move(batch));
    }
    // Later writes fail with EIO, are not recorded and consume no batch.
    void refuse_writes() { write_result_ = EIO; }
    std::vector<Bytes> writes() const {
        std::lock_guard g(m_);
        return writes_;
    }

  private:
    // Each write is recorded and the next batch is taken under m_. With an empty script nothing is
    // pushed, which simulates a device that never answers.
    static int32_t on_write(void* self, hid_sim_port* port, const uint8_t* report, size_t length) {
        auto* d = static_cast<ScriptedDevice*>(self);
        if (d->write_result_ != 0) return d->write_result_;
        std::vector<Push> batch;
        {
            std::lock_guard g(d->m_);
            d->writes_.emplace_back(report, report + length);
            if (!d->script_.empty()) {
                batch = std::move(d->script_.front());
                d->script_.pop_front();
            }
        }
        // The pushes happen after m_ is released, in batch order, so a removal or error lands
        // between the reports around it.
        for (const Push& p : batch) {
            if (p.kind == Push::kRemoval) {
                hid_sim_port_push_removal(port);
            } else if (p.kind == Push::kError) {
                hid_sim_port_push_error(port, EIO);
            } else {
                hid_sim_port_push(port, p.report.data(), p.report.size(), p.delay_ms);
            }
        }
        return 0;
    }

    mutable std::mutex m_;
    std::deque<std::vector<Push>> script_;
    std::vector<Bytes> writes_;
    int32_t write_result_ = 0;
    hid_sim_model model_{};
    int id_ = 0;
};

// A full-size request whose bytes after the command are zero.
Bytes request(uint8_t command) {
    Bytes r(HID_REQUEST_SIZE, 0);
    r[0] = HID_REQUEST_REPORT_ID;
    r[1] = command;
    return r;
}

// Polls the simulator for up to about 2000 ms of real time, then waits briefly so a report being
// handed over finishes.
void wait_until_delivered() {
    for (int i = 0; i < 2000 && !hid_sim_idle(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The last report may be in the handler right now; give it the lock once.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// bus_ and clock_ are declared before device_, so they are constructed before the device registers
// and destroyed after it unregisters.
class TransportTest : public ::testing::Test {
  protected:
    // Every test must leave no live device once its own device is closed.
    void TearDown() override {
        if (dev_) hid_close(dev_);
        EXPECT_EQ(hid_live_device_count(), 0);
    }
    hid_device* open() {
        dev_ = hid_open(kHeadset);
        return dev_;
    }
    // Sends a request whose replies are already scripted and waits until they all arrived.
    void send_and_settle(uint8_t command) {
        ASSERT_EQ(hid_send(dev_, request(command).data()), DEVICE_OK);
        wait_until_delivered();
    }

    SimulatedBus bus_;
    VirtualClock clock_;
    ScriptedDevice device_;
    hid_device* dev_ = nullptr;
};

// One write delivers nine replies into a queue that holds eight. The oldest, 0x10, is lost,
// 0x11..0x18 are taken in order, and a zero-timeout receive then fails.
TEST_F(TransportTest, NineRepliesBeforeAnyIsTakenLoseTheOldest) {
    std::vector<Push> burst;
    for (uint8_t i = 0; i < 9; ++i)
        burst.push_back({reply(0x10 + i, 0)});
    device_.then(burst);
    ASSERT_NE(open(), nullptr);
    send_and_settle(0x10);
    uint8_t buf[HID_REPLY_SIZE];
    for (uint8_t i = 1; i < 9; ++i) {
        ASSERT_EQ(hid_receive(dev_, buf, sizeof buf, 0), DEVICE_OK);
        EXPECT_EQ(buf[1], 0x10 + i);
    }
    EXPECT_EQ(hid_receive(dev_, buf, sizeof buf, 0), DEVICE_ERR_READ);
}

// All five reports come as one batch answering the single write. A full reply is taken past the
// noise, but the noise stays queued until the next request. That request's eight replies all fit:
// if the three noise reports still held slots, 0x20 would have been dropped. hid_flush then
// empties the queue.
TEST_F(TransportTest, NonRepliesAreSkippedAndKeepTheirSlotsUntilFlushed) {
    device_.then({{noise(1)}, {reply(0x0B, 0, 2)}, {noise(2)}, {reply(0x0B, 0)}, {noise(3)}});
    ASSERT_NE(open(), nullptr);
    send_and_settle(0x0B);
    uint8_t buf[HID_REPLY_SIZE];
    ASSERT_EQ(hid_receive(dev_, buf, sizeof buf, 0), DEVICE_OK);
    EXPECT_EQ(buf[0], HID_REPLY_REPORT_ID);
    EXPECT_EQ(hid_receive(dev_, buf, sizeof buf, 0), DEVICE_ERR_READ);  // only noise left
    // The next request drops the noise; of its replies, eight fit.
    std::vector<Push> replies;
    for (uint8_t i = 0; i < 8; ++i)
        replies.push_back({reply(0x20 + i, 0)});
    device_.then(replies);
    send_and_settle(0x20);
    ASSERT_EQ(hid_receive(dev_, buf, sizeof buf, 0), DEVICE_OK);
    EXPECT_EQ(buf[1], 0x20);
    hid_flush(dev_);
    EXPECT_EQ(hid_receive(dev_, buf, sizeof buf, 0), DEVICE_ERR_READ);
}

// A 200-byte reply is cut to 67 bytes, keeping its last byte at index 66. A 10-byte reply is
// zero-filled to the end of the buffer.
TEST_F(TransportTest, LongRepliesAreCutAndShortOnesZeroFilled) {
    device_.then({{reply(0x03, 0, 200, 0xAB)}});
    device_.then({{reply(0x03, 0, 10, 0xCD)}});
    ASSERT_NE(open(), nullptr);
    uint8_t buf[HID_REPLY_SIZE];
    send_and_settle(0x03);
    ASSERT_EQ(hid_receive(dev_, buf, sizeof buf, 0), DEVICE_OK);
    EXPECT_EQ(hid_last_reply_length(dev_), 67);
    EXPECT_EQ(buf[66], 0xAB);
    // Pre-filling with 0xEE shows that the zeros come from receive, not from leftovers.
    std::memset(buf, 0xEE, sizeof buf);
    send_and_settle(0x03);
    ASSERT_EQ(hid_receive(dev_, buf, sizeof buf, 0), DEVICE_OK);
    EXPECT_EQ(hid_last_reply_length(dev_), 10);
    EXPECT_EQ(buf[9], 0xCD);
    EXPECT_EQ(buf[10], 0);
    EXPECT_EQ(buf[66], 0);
}

struct ExchangeCase {
    const char* name;
    uint8_t command;
    std::vector<Push> replies;
    int32_t expected;
};

void PrintTo(const ExchangeCase& c, std::ostream* os) {
    *os << c.name;
}

class ExchangeTest : public TransportTest, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(ExchangeTest, EndsOnTheFinalReply) {
    device_.then(GetParam().replies);
    ASSERT_NE(open(), nullptr);
    uint8_t buf[HID_REPLY_SIZE];
    EXPECT_EQ(hid_exchange(dev_, request(GetParam().command).data(), buf), GetParam().expected);
}

// Queues busy replies for the command ahead of the final reply, all in one batch.
std::vector<Push> busy_then(Push final_reply, uint8_t command, int busy) {
    std::vector<Push> out(busy, Push{reply(command, HID_REPLY_BUSY)});
    out.push_back(std::move(final_reply));
    return out;
}

// A status of 2 gives DEVICE_ERR_UNSUPPORTED for command 0x0B but DEVICE_ERR_UNSPECIFIED for the
// version command 0x01. A version reply must be 8 bytes; 7 bytes fails. While waiting for the
// version, other commands' replies and a 3-byte 0x01 reply are passed over until an 8-byte 0x01
// reply arrives. An empty batch leaves the wait to run out.
INSTANTIATE_TEST_SUITE_P(
    Replies, ExchangeTest,
    ::testing::Values(
        ExchangeCase{"Done", 0x0B, {{reply(0x0B, 0)}}, DEVICE_OK},
        ExchangeCase{"BusyThenDone", 0x0B, busy_then({reply(0x0B, 0)}, 0x0B, 3), DEVICE_OK},
        ExchangeCase{"AnyCommandCodeAnswers", 0x0B, {{reply(0x44, 0)}}, DEVICE_OK},
        ExchangeCase{"Rejected", 0x0B, {{reply(0x0B, 2)}}, DEVICE_ERR_UNSUPPORTED},
        ExchangeCase{"NoReplyWithin30s", 0x0B, {}, DEVICE_ERR_READ},
        ExchangeCase{"RemovedWhileWaiting", 0x0B, {{{}, 0, Push::kRemoval}}, DEVICE_ERR_NOT_FOUND},
        ExchangeCase{"InputError", 0x0B, {{{}, 0, Push::kError}}, DEVICE_ERR_READ},
        ExchangeCase{"Version", 0x01, {{reply(0x01, 0, 8)}}, DEVICE_OK},
        ExchangeCase{"VersionOf7Bytes", 0x01, {{reply(0x01, 0, 7)}}, DEVICE_ERR_READ},
        ExchangeCase{"VersionBusyThenDone", 0x01, busy_then({reply(0x01, 0, 8)}, 0x01, 2),
                     DEVICE_OK},
        ExchangeCase{"VersionFailed", 0x01, {{reply(0x01, 2, 8)}}, DEVICE_ERR_UNSPECIFIED},
        ExchangeCase{"VersionIgnoresOtherReplies",
                     0x01,
                     {{reply(0x0B, 0)}, {reply(0x01, 1, 3)}, {reply(0x05, 2)}, {reply(0x01, 0, 8)}},
                     DEVICE_OK},
        ExchangeCase{"VersionOnlyOtherReplies", 0x01, {{reply(0x0B, 0)}}, DEVICE_ERR_READ}),
    [](const auto& info) { return std::string(info.param.name); });

// One hundred busy replies, each pushed with a 100 ms delay, keep coming longer than the version
// wait. The wait ends with a read error once at least HID_VERSION_WAIT_MS has passed on the
// virtual clock.
TEST_F(TransportTest, VersionWaitGivesUpAfter3sOfBusyReplies) {
    std::vector<Push> busy(100, Push{reply(0x01, HID_REPLY_BUSY, 8), 100});
    device_.then(busy);
    ASSERT_NE(open(), nullptr);
    const uint32_t start = clock_.nowMs();
    uint8_t buf[HID_REPLY_SIZE];
    EXPECT_EQ(hid_exchange(dev_, request(0x01).data(), buf), DEVICE_ERR_READ);
    EXPECT_GE(clock_.nowMs() - start, HID_VERSION_WAIT_MS);
}

// Replies left over from an earlier request (a late duplicate, a burst of stale ones) are
// dropped before the next request goes out, whatever its command: otherwise they would answer
// it, since any command code ends an exchange.
TEST_F(TransportTest, EveryRequestDropsTheRepliesStillWaiting) {
    // In each round, the 0x0B send receives two stale replies, one with the next command's code,
    // and the real request receives a reply filled with 0x22. buf[3] is the first fill byte.
    ASSERT_NE(open(), nullptr);
    for (const uint8_t command : {uint8_t{0x01}, uint8_t{0x0A}, uint8_t{0x06}}) {
        SCOPED_TRACE(static_cast<int>(command));
        device_.then({{reply(command, 0, 8, 0x11)}, {reply(0x7F, 0, 8, 0x33)}});
        device_.then({{reply(command, 0, 8, 0x22)}});
        send_and_settle(0x0B);  // leaves two stale replies behind
        uint8_t buf[HID_REPLY_SIZE];
        if (command == 0x06) {
            ASSERT_EQ(hid_send(dev_, request(command).data()), DEVICE_OK);
            EXPECT_EQ(hid_wait_ack(dev_), DEVICE_OK);
            EXPECT_EQ(hid_receive(dev_, buf, sizeof buf, 0), DEVICE_ERR_READ);  // nothing left
        } else {
            ASSERT_EQ(hid_exchange(dev_, request(command).data(), buf), DEVICE_OK);
            EXPECT_EQ(buf[3], 0x22);
        }
    }
}

// The first send gets a status 1 reply, which does not end the wait, then status 0. The second
// gets status 2. The third gets nothing and fails only after the reply deadline on the virtual
// clock.
TEST_F(TransportTest, AcknowledgementStatuses) {
    device_.then({{reply(0x06, 1)}, {reply(0x06, 0)}});
    device_.then({{reply(0x06, 2)}});
    device_.then({});
    ASSERT_NE(open(), nullptr);
    const Bytes block = request(0x06);
    ASSERT_EQ(hid_send(dev_, block.data()), DEVICE_OK);
    EXPECT_EQ(hid_wait_ack(dev_), DEVICE_OK);
    ASSERT_EQ(hid_send(dev_, block.data()), DEVICE_OK);
    EXPECT_EQ(hid_wait_ack(dev_), DEVICE_ERR_UNSPECIFIED);
    ASSERT_EQ(hid_send(dev_, block.data()), DEVICE_OK);
    const uint32_t start = clock_.nowMs();
    EXPECT_EQ(hid_wait_ack(dev_), DEVICE_ERR_READ);
    EXPECT_GE(clock_.nowMs() - start, HID_REPLY_DEADLINE_MS);
}

// A headset acknowledges its apply command and leaves the bus to restart; a host thread that
// looks only after both arrived still gets the acknowledgement, then the removal, at once and
// for good: a report arriving after the removal is not taken.
TEST_F(TransportTest, RepliesBeforeAFailureAreTakenThenItFailsEveryLaterWaitAtOnce) {
    // Both failure kinds run through one loop; the device is closed and reopened for each.
    for (const Push::Kind failure : {Push::kRemoval, Push::kError}) {
        const int32_t status = failure == Push::kRemoval ? DEVICE_ERR_NOT_FOUND : DEVICE_ERR_READ;
        SCOPED_TRACE(status);
        device_.then({{reply(0x0B, 0, 8, 0x11)}, {{}, 0, failure}, {reply(0x0B, 0, 8, 0x22)}});
        ASSERT_NE(open(), nullptr);
        send_and_settle(0x0B);
        uint8_t buf[HID_REPLY_SIZE];
        ASSERT_EQ(hid_receive(dev_, buf, sizeof buf, HID_WAIT_FOREVER), DEVICE_OK);
        EXPECT_EQ(buf[3], 0x11);
        // After the failure every wait, including one with zero timeout, returns the failure
        // status at once. The 0x22 report pushed after it is never returned.
        EXPECT_EQ(hid_receive(dev_, buf, sizeof buf, HID_WAIT_FOREVER), status);
        EXPECT_EQ(hid_receive(dev_, buf, sizeof buf, 0), status);
        EXPECT_EQ(hid_wait_ack(dev_), status);
        hid_close(dev_);
        dev_ = nullptr;
    }
}

// Null arguments are refused before anything is written.
TEST_F(TransportTest, SendFailures) {
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(hid_send(nullptr, request(0x0B).data()), DEVICE_ERR_INVALID_PARAM);
    EXPECT_EQ(hid_send(dev_, nullptr), DEVICE_ERR_INVALID_PARAM);
    uint8_t buf[HID_REPLY_SIZE];
    EXPECT_EQ(hid_exchange(dev_, nullptr, buf), DEVICE_ERR_INVALID_PARAM);
    device_.refuse_writes();
    EXPECT_EQ(hid_send(dev_, request(0x0B).data()), DEVICE_ERR_WRITE);
    EXPECT_EQ(hid_exchange(dev_, request(0x0B).data(), buf), DEVICE_ERR_WRITE);
}

// Byte 2 is set so the check proves the whole request reaches the device unchanged.
TEST_F(TransportTest, RequestsGoOutWhole) {
    device_.then({{reply(0x0B, 0)}});
    ASSERT_NE(open(), nullptr);
    Bytes req = request(0x0B);
    req[2] = 0x5A;
    uint8_t buf[HID_REPLY_SIZE];
    ASSERT_EQ(hid_exchange(dev_, req.data(), buf), DEVICE_OK);
    ASSERT_EQ(device_.writes().size(), 1u);
    EXPECT_EQ(device_.writes()[0], req);
}

// With an input size of 0 the request is still written once, but every wait, even
// HID_WAIT_FOREVER, fails with a read error, and close succeeds.
TEST(TransportWithoutInputTest, OpensAndSendsButEveryWaitFails) {
    SimulatedBus bus;
    VirtualClock clock;
    ScriptedDevice device(/*max_input=*/0);
    device.then({{reply(0x0B, 0)}});
    hid_device* dev = hid_open(kHeadset);
    ASSERT_NE(dev, nullptr);
    uint8_t buf[HID_REPLY_SIZE];
    EXPECT_EQ(hid_exchange(dev, request(0x0B).data(), buf), DEVICE_ERR_READ);
    EXPECT_EQ(device.writes().size(), 1u);
    EXPECT_EQ(hid_receive(dev, buf, sizeof buf, HID_WAIT_FOREVER), DEVICE_ERR_READ);
    EXPECT_TRUE(hid_close(dev));
}

// While cancellations are held, close returns true and logs the deferral, but the device stays
// counted live. Once they are released the count drops to 0, polled for up to about 2 s.
TEST(TransportCloseTest, LateCancellationKeepsTheContextUntilItCompletes) {
    SimulatedBus bus;
    VirtualClock clock;
    ScriptedDevice device;
    hid_device* dev = hid_open(kHeadset);
    ASSERT_NE(dev, nullptr);
    hid_sim_hold_cancellations(true);
    {
        ProblemLog log;
        EXPECT_TRUE(hid_close(dev));
        EXPECT_EQ(log.text(), "[HID] Cancel PID 0x3350 pending; deferring callback cleanup\n");
    }
    EXPECT_EQ(hid_live_device_count(), 1);
    hid_sim_hold_cancellations(false);
    for (int i = 0; i < 2000 && hid_live_device_count() != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(hid_live_device_count(), 0);
}

// A clock whose every timed wait lets the reply arrive, then reports a timeout: the race of a
// reply landing just as the wait runs out, with its notification lost.
struct LateNotificationClock {
    std::atomic<uint32_t> now{0};
    device_clock_ops ops{
        [](void* c) { return static_cast<LateNotificationClock*>(c)->now.load(); },
        [](void*, uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); },
        [](void* c, std::condition_variable&, std::unique_lock<std::mutex>& lock, uint32_t ms) {
            lock.unlock();
            wait_until_delivered();
            lock.lock();
            static_cast<LateNotificationClock*>(c)->now += ms;
            return false;
        },
        this};
};

// The clock is installed after open, so only the receive below uses it, and removed before close.
// The receive must return the delivered reply even though its timed wait reported a timeout.
TEST(TransportRaceTest, AReplyLandingAsTheWaitRunsOutIsTaken) {
    SimulatedBus bus;
    ScriptedDevice device;
    device.then({{reply(0x0B, 0), /*delay_ms=*/30}});
    hid_device* dev = hid_open(kHeadset);
    ASSERT_NE(dev, nullptr);
    LateNotificationClock clock;
    device_clock_install(&clock.ops);
    ASSERT_EQ(hid_send(dev, request(0x0B).data()), DEVICE_OK);
    uint8_t buf[HID_REPLY_SIZE];
    EXPECT_EQ(hid_receive(dev, buf, sizeof buf, 1000), DEVICE_OK);
    EXPECT_EQ(buf[1], 0x0B);
    device_clock_install(nullptr);
    EXPECT_TRUE(hid_close(dev));
}

}  // namespace
