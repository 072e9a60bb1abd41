// The command-line tool with several headsets: each known by its identity (serial number,
// else port path), chosen by node, serial or port, and the whole bench updated at once.
#include <gtest/gtest.h>

#include <string>

#include "command_run.h"

namespace {

std::string cli(const std::string& args) {
    return std::string(HALVIK_CLI_PATH) + " " + args;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(HeadsetsCliTest, DevicesShowEachHeadsetsIdentity) {
    const std::string bench =
        "--simulate 0x3350,serial=ABC123 --simulate 0x5410,serial= "
        "--simulate 0x3350,serial=,port=usb-0000:00:14.0-2/input3 --simulate 0x3350,serial=,port= ";
    const CommandRun text = runCommand(cli(bench + "devices"));
    EXPECT_EQ(text.exit_code, 0);
    EXPECT_EQ(text.out,
              "0x3350  VX-E  sim:1  serial ABC123\n"
              "0x5410  VX-A  sim:2  port usb-sim-2/input0\n"
              "0x3350  VX-E  sim:3  port usb-0000:00:14.0-2/input3\n"
              "0x3350  VX-E  sim:4  no serial or port\n");
    const CommandRun json = runCommand(cli(bench + "devices --json"));
    EXPECT_EQ(json.exit_code, 0);
    for (const char* part : {R"("serial": "ABC123")", R"("port": "usb-sim-1/input0")",
                             R"("port": "usb-0000:00:14.0-2/input3")", R"("serial": "")"}) {
        EXPECT_TRUE(contains(json.out, part)) << part << "\n" << json.out;
    }
}

TEST(HeadsetsCliTest, DeviceTakesANodeASerialOrAPortPath) {
    const std::string two =
        "--simulate 0x3350 --simulate 0x3360,version=1.2.9build5,serial=,port=usb-3/input1 ";
    const struct {
        const char* device;
        const char* node;
    } cases[] = {
        {"sim:2", "sim:2"},
        {"usb-3/input1", "sim:2"},
        {"VH0001", "sim:1"},
        {"usb-sim-1/input0", "sim:1"},
    };
    for (const auto& c : cases) {
        const CommandRun r = runCommand(cli(two + "--device " + c.device + " info"));
        EXPECT_EQ(r.exit_code, 0) << c.device << "\n" << r.err;
        EXPECT_TRUE(r.out.starts_with(std::string("Device node:      ") + c.node + "\n"))
            << c.device << "\n"
            << r.out;
    }
}

TEST(HeadsetsCliTest, InfoAsJsonWithSeveralHeadsetsListsThem) {
    const CommandRun r = runCommand(cli("--simulate 0x3350 --simulate 0x5410 info --json"));
    EXPECT_EQ(r.exit_code, 1);
    for (const char* part : {R"("error": "several headsets")", R"("node": "sim:1")",
                             R"("node": "sim:2")", R"("serial": "VH0002")"}) {
        EXPECT_TRUE(contains(r.out, part)) << part << "\n" << r.out;
    }
}

TEST(HeadsetsCliTest, HeadsetsThatCannotBeToldApartAreRefused) {
    const CommandRun samePort = runCommand(cli(
        "--simulate 0x3350,serial=,port=usb-1/input3 --simulate 0x3350,serial=,port=usb-1/input3 "
        "--device sim:2 info"));
    EXPECT_EQ(samePort.exit_code, 1);
    EXPECT_EQ(samePort.out, "");
    EXPECT_EQ(samePort.err,
              "These headsets cannot be told apart (neither has a serial number and both are on "
              "port usb-1/input3), so an update could not be kept to one of them; leave one "
              "connected:\n"
              "0x3350  VX-E  sim:1  port usb-1/input3\n"
              "0x3350  VX-E  sim:2  port usb-1/input3\n");
    // Known by product alone, a headset is told apart from other products only.
    const CommandRun bare = runCommand(
        cli("--simulate 0x3350,serial=,port= --simulate 0x3350,version=1.2build3 --device sim:1 "
            "info"));
    EXPECT_EQ(bare.exit_code, 1);
    EXPECT_TRUE(
        bare.err.starts_with("These headsets cannot be told apart (no serial number and "
                             "no port path tell them apart)"))
        << bare.err;
    const CommandRun alone = runCommand(
        cli("--simulate 0x3350,serial=,port= --simulate 0x5410,serial=,port= --device sim:1 info"));
    EXPECT_EQ(alone.exit_code, 0) << alone.err;
}

}  // namespace
