// A job follows its headset by identity (serial number, else port path, else product alone),
// never by node: virtual headsets on the simulated bus, whose nodes are numbered as the kernel
// numbers hidraw nodes (the lowest free number when a device arrives).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/device_commands.h"
#include "device/hid_transport.h"
#include "tests/device/device_test_fixture.h"

namespace {

constexpr uint16_t kProduct = 0x3350;
constexpr uint16_t kOtherProduct = 0x5410;

VirtualHeadsetConfig headsetConfig(uint16_t product, const char* version,
                                   std::optional<std::string> serial = std::nullopt,
                                   std::optional<std::string> port = std::nullopt) {
    VirtualHeadsetConfig config;
    config.productId = product;
    config.version = *sim_parse_version(version);
    config.restartMs = 2000;
    config.serial = std::move(serial);
    config.port = std::move(port);
    return config;
}

std::string identityOf(const VirtualHeadset& headset) {
    return "serial:" + headset.serial();
}

std::string versionRead(uint16_t product) {
    char text[32] = {};
    if (device_get_firmware_version(product, text, sizeof text) != DEVICE_OK) return "(none)";
    return text;
}

class HeadsetIdentityTest : public ::testing::Test {
  protected:
    void TearDown() override { hid_select_device(nullptr); }

    VirtualHeadset& add(const VirtualHeadsetConfig& config) {
        headsets_.push_back(std::make_unique<VirtualHeadset>(config));
        return *headsets_.back();
    }

    VirtualClock clock_;
    SimulatedBus bus_;
    ConsoleCapture console_;
    std::vector<std::unique_ptr<VirtualHeadset>> headsets_;
};

TEST_F(HeadsetIdentityTest, NodesAreHandedOutLowestFreeFirstAsTheKernelDoes) {
    VirtualHeadset& first = add(headsetConfig(kProduct, "1.0.0build1"));
    VirtualHeadset& second = add(headsetConfig(kProduct, "1.0.0build2"));
    EXPECT_EQ(first.identity(), "sim:1");
    EXPECT_EQ(second.identity(), "sim:2");
    second.unplug();
    first.unplug();
    second.plug();
    first.plug();
    EXPECT_EQ(second.identity(), "sim:1");
    EXPECT_EQ(first.identity(), "sim:2");
}

// The chosen headset and its neighbour swap node numbers (both left the bus, the chosen one
// came back first): the job must keep talking to the headset it chose, not to its old node.
TEST_F(HeadsetIdentityTest, ANodeThatChangedHandsIsNeverUsed) {
    VirtualHeadset& neighbour = add(headsetConfig(kProduct, "2.0.0build9"));
    VirtualHeadset& chosen = add(headsetConfig(kProduct, "1.0.0build1"));
    ASSERT_EQ(hid_select_device(identityOf(chosen).c_str()), HID_SELECTED);
    EXPECT_EQ(versionRead(kProduct), "v1.0.0build1");

    neighbour.unplug();
    chosen.unplug();
    chosen.plug();
    EXPECT_EQ(chosen.identity(), "sim:1");
    neighbour.plug();
    EXPECT_EQ(neighbour.identity(), "sim:2");
    EXPECT_EQ(versionRead(kProduct), "v1.0.0build1");
    EXPECT_TRUE(neighbour.commandLog().empty());
}

// The neighbour leaves during the installation: the headset restarts onto the neighbour's old
// node, is found there, verified, and the neighbour, back on the chosen one's old node, is
// never touched.
TEST_F(HeadsetIdentityTest, AnInstallationFollowsItsHeadsetThroughARenumberingRestart) {
    VirtualHeadset& neighbour = add(headsetConfig(kProduct, "1.0.0build1"));
    VirtualHeadset& chosen = add(headsetConfig(kProduct, "1.0.0build1"));
    ASSERT_EQ(chosen.identity(), "sim:2");
    ASSERT_EQ(hid_select_device(identityOf(chosen).c_str()), HID_SELECTED);
    neighbour.unplug();

    const sim_firmware_version target = *sim_parse_version("1.1.0build4");
    const std::vector<uint8_t> image =
        test_image(kProduct, test_firmware(3000, target), test_pattern(200, 3));
    const firmware_source source = memory_source(image);
    EXPECT_EQ(device_update_firmware(kProduct, &source, nullptr, nullptr), DEVICE_OK);
    EXPECT_FALSE(device_last_update_outcome().restart_lost);
    EXPECT_EQ(chosen.identity(), "sim:1");
    neighbour.plug();
    EXPECT_EQ(neighbour.identity(), "sim:2");
    EXPECT_EQ(versionRead(kProduct), "v1.1.0build4");
    EXPECT_EQ(chosen.restarts(), 1);
    EXPECT_TRUE(neighbour.commandLog().empty());
    EXPECT_EQ(neighbour.currentVersion(), *sim_parse_version("1.0.0build1"));
}

// Identities by what the headsets carry, and which of them a job can tell apart.
TEST_F(HeadsetIdentityTest, IdentitiesAndTheSelectionsTheyAllow) {
    const struct {
        const char* name;
        std::vector<VirtualHeadsetConfig> headsets;
        std::vector<std::string> identities;
        hid_selection selectingFirst;
    } cases[] = {
        {"serial numbers",
         {headsetConfig(kProduct, "1.0", "ABC1", "usb-1"),
          headsetConfig(kProduct, "1.0", "ABC2", "usb-1")},
         {"serial:ABC1", "serial:ABC2"},
         HID_SELECTED},
        {"no serials, distinct ports",
         {headsetConfig(kProduct, "1.0", "", "usb-0000:00:14.0-2/input3"),
          headsetConfig(kProduct, "1.0", "", "usb-0000:00:14.0-3/input3")},
         {"port:usb-0000:00:14.0-2/input3", "port:usb-0000:00:14.0-3/input3"},
         HID_SELECTED},
        {"no serials, one port",
         {headsetConfig(kProduct, "1.0", "", "usb-1/input3"),
          headsetConfig(kProduct, "1.0", "", "usb-1/input3")},
         {"port:usb-1/input3", "port:usb-1/input3"},
         HID_SELECT_AMBIGUOUS},
        {"product alone, another of its product beside it",
         {headsetConfig(kProduct, "1.0", "", ""), headsetConfig(kProduct, "1.0", "XYZ", "")},
         {"product:0x3350", "serial:XYZ"},
         HID_SELECT_AMBIGUOUS},
        {"product alone, the one of its product",
         {headsetConfig(kProduct, "1.0", "", ""), headsetConfig(kOtherProduct, "1.0", "", "")},
         {"product:0x3350", "product:0x5410"},
         HID_SELECTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        headsets_.clear();
        for (const VirtualHeadsetConfig& config : c.headsets)
            add(config);
        hid_device_properties found[4];
        ASSERT_EQ(hid_list_devices(0, found, 4), c.identities.size());
        for (size_t i = 0; i < c.identities.size(); ++i) {
            char identity[HID_HEADSET_IDENTITY_SIZE];
            hid_headset_identity(&found[i], identity, sizeof identity);
            EXPECT_EQ(identity, c.identities[i]);
        }
        EXPECT_EQ(hid_select_device(c.identities[0].c_str()), c.selectingFirst);
        hid_select_device(nullptr);
    }
}

// Two headsets that were told apart at the start come to share the identity (one more with
// the chosen serial number was plugged in): no search finds either.
TEST_F(HeadsetIdentityTest, AnIdentityThatTurnsAmbiguousFindsNothing) {
    add(headsetConfig(kProduct, "1.0.0build1", "SAME"));
    ASSERT_EQ(hid_select_device("serial:SAME"), HID_SELECTED);
    EXPECT_EQ(versionRead(kProduct), "v1.0.0build1");
    add(headsetConfig(kProduct, "1.0.0build2", "SAME"));
    hid_clear_stranger();
    EXPECT_EQ(versionRead(kProduct), "(none)");
    char stranger[DEVICE_STRANGER_SIZE];
    EXPECT_TRUE(hid_stranger(stranger, sizeof stranger));
    EXPECT_STREQ(stranger, "more than one headset with serial:SAME");
}

// The chosen headset comes back from its restart as something else (here: gone, and another
// headset of its product arrived): the installation ends as not found after the restart
// bound, and says what answered instead. Headsets connected at the choice are no strangers.
TEST_F(HeadsetIdentityTest, AHeadsetThatCameBackAsAnotherIsNotFoundAndNamed) {
    add(headsetConfig(kProduct, "1.0.0build1", "OLDNEIGHBOUR"));
    VirtualHeadsetConfig leaving = headsetConfig(kProduct, "1.0.0build1", "CHOSEN");
    leaving.neverReturn = true;
    add(leaving);
    ASSERT_EQ(hid_select_device("serial:CHOSEN"), HID_SELECTED);
    add(headsetConfig(kProduct, "1.0.0build1", "NEWCOMER"));

    const std::vector<uint8_t> image = test_image(
        kProduct, test_firmware(2000, *sim_parse_version("1.1.0build4")), test_pattern(200, 3));
    const firmware_source source = memory_source(image);
    EXPECT_EQ(device_update_firmware(kProduct, &source, nullptr, nullptr), DEVICE_ERR_NOT_FOUND);
    const device_update_outcome outcome = device_last_update_outcome();
    EXPECT_TRUE(outcome.restart_lost);
    EXPECT_STREQ(outcome.stranger, "serial:NEWCOMER on sim:3");
    EXPECT_TRUE(headsets_[0]->commandLog().empty());
    EXPECT_TRUE(headsets_[2]->commandLog().empty());
}

}  // namespace
