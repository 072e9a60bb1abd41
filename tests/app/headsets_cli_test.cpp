// The command-line tool with several headsets: each known by its identity (serial number,
// else port path), chosen by node, serial or port, and the whole bench updated at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/app/command_run.h"
#include "tests/app/signalled_run.h"
#include "tests/app/test_images.h"

namespace {

// Builds the shell command for the tool under test.
std::string cli(const std::string& args) {
    return std::string(HALVIK_CLI_PATH) + " " + args;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Identity is the serial when it is non-empty, else the port. A simulated headset without port=
// gets usb-sim-N/input0, and one with both empty is listed as having neither.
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
    // The JSON carries the port even for a headset known by its serial (sim:1), and an empty
    // serial as "".
    for (const char* part : {R"("serial": "ABC123")", R"("port": "usb-sim-1/input0")",
                             R"("port": "usb-0000:00:14.0-2/input3")", R"("serial": "")"}) {
        EXPECT_TRUE(contains(json.out, part)) << part << "\n" << json.out;
    }
}

// sim:1 keeps its default serial VH0001 and default port. sim:2 has only the port usb-3/input1, so
// each form of --device must resolve to the expected node.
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

// Without --device, info on two headsets fails with exit 1 but still writes JSON on standard
// output, naming each node and serial.
TEST(HeadsetsCliTest, InfoAsJsonWithSeveralHeadsetsListsThem) {
    const CommandRun r = runCommand(cli("--simulate 0x3350 --simulate 0x5410 info --json"));
    EXPECT_EQ(r.exit_code, 1);
    for (const char* part : {R"("error": "several headsets")", R"("node": "sim:1")",
                             R"("node": "sim:2")", R"("serial": "VH0002")"}) {
        EXPECT_TRUE(contains(r.out, part)) << part << "\n" << r.out;
    }
}

// Two headsets with no serial on the same port are refused before any device work: stdout stays
// empty, and stderr lists both.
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
    // The second headset has its default serial, yet the first, with neither serial nor port,
    // still cannot be told apart from another 0x3350.
    EXPECT_EQ(bare.exit_code, 1);
    EXPECT_TRUE(
        bare.err.starts_with("These headsets cannot be told apart (no serial number and "
                             "no port path tell them apart)"))
        << bare.err;
    const CommandRun alone = runCommand(
        cli("--simulate 0x3350,serial=,port= --simulate 0x5410,serial=,port= --device sim:1 info"));
    // A 0x5410 beside it is another product, so the bare headset is accepted.
    EXPECT_EQ(alone.exit_code, 0) << alone.err;
}

class AllHeadsetsCliTest : public ::testing::Test {
  protected:
    // Writes the product-0x3350 image once for all tests in the suite.
    static void SetUpTestSuite() {
        images_ = std::make_unique<TestImages>("halvik-all-test-");
        images_->write("vx-e.img", {2, 0x3350});
    }
    static void TearDownTestSuite() { images_.reset(); }
    static std::string image() { return images_->path("vx-e.img"); }

    static std::unique_ptr<TestImages> images_;
};
std::unique_ptr<TestImages> AllHeadsetsCliTest::images_;

// Each headset of the image's product gets its own process; one failure fails the run and is
// named, the others still verify; a headset of another product is left alone.
TEST_F(AllHeadsetsCliTest, FlashesEveryHeadsetOfTheImagesProductAndEndsWithATable) {
    // sim:1 updates normally; sim:2 has no serial and a reject= setting that makes its update
    // fail, as the assertions show; sim:3 is another product.
    const std::string bench =
        "--simulate 0x3350 --simulate 0x3350,serial=,reject=0x08 --simulate 0x5410 "
        "--virtual-time ";
    const CommandRun r =
        runCommand(cli(bench + "flash " + image() + " --all --expect-version 1.1.0build4"));
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_TRUE(contains(r.out, "[serial VH0001] Firmware version verified: v1.1.0build4\n"))
        << r.out;
    // The summary table ends the output. The failed headset shows "-" as its version after.
    EXPECT_TRUE(r.out.ends_with(
        "\nHeadset                Product      Before        After         Result\n"
        "serial VH0001          0x3350 VX-E  v1.0.0build1  v1.1.0build4  verified\n"
        "port usb-sim-2/input0  0x3350 VX-E  v1.0.0build1  -             failed: Device update "
        "failed (-2): Unsupported command\n"))
        << r.out;
    EXPECT_TRUE(
        r.out.starts_with("Left alone, not of the image's product: serial VH0003 (0x5410 VX-A)\n"))
        << r.out;
    // Only the failure reaches standard error, named by its identity and product.
    EXPECT_EQ(r.err,
              "Error: port usb-sim-2/input0 (0x3350 VX-E): Device update failed (-2): "
              "Unsupported command\n");

    const CommandRun json =
        runCommand(cli(bench + "flash " + image() + " --all --expect-version 1.1.0build4 --json"));
    EXPECT_EQ(json.exit_code, 1);
    EXPECT_TRUE(json.out.starts_with("{\n    \"headsets\": [\n")) << json.out;
    for (const char* part :
         {R"("serial": "VH0001")", R"("versionAfter": "v1.1.0build4")", R"("result": "verified")",
          R"("port": "usb-sim-2/input0")", R"("result": "failed")"}) {
        EXPECT_TRUE(contains(json.out, part)) << part << "\n" << json.out;
    }

    // With no failure, a headset of another product (0x3360) does not make the run fail.
    const CommandRun all =
        runCommand(cli("--simulate 0x3350 --simulate 0x3360 --virtual-time flash " + image() +
                       " --all --expect-version 1.1.0build4"));
    EXPECT_EQ(all.exit_code, 0) << all.output;
}

TEST_F(AllHeadsetsCliTest, UsageAndAnEmptyBench) {
    const struct {
        const char* args;
        int exitCode;
        const char* says;
    } cases[] = {
        {"flash IMAGE --all", 2, "'flash --all' needs --expect-version"},
        {"--device sim:1 update --all", 2, "--all is every headset: no --device"},
        {"update --json", 2, "'update' takes --json with --all"},
        {"flash IMAGE --all --expect-version 1.1.0build4", 1,
         "No headset of product 0x3350 connected.\n"},
    };
    for (const auto& c : cases) {
        std::string args = c.args;
        // Replaces the 5-character placeholder "IMAGE" with the real image path.
        if (const size_t at = args.find("IMAGE"); at != std::string::npos) {
            args.replace(at, 5, image());
        }
        const CommandRun r = runCommand(cli(args));
        // Usage errors exit with 2; an empty bench exits with 1.
        EXPECT_EQ(r.exit_code, c.exitCode) << c.args << "\n" << r.output;
        EXPECT_TRUE(contains(r.err, c.says)) << c.args << "\n" << r.err;
    }
}

// A stop signal to the tool reaches every child: each lets its installation finish, then
// stops, and the run ends with the signal's status.
TEST_F(AllHeadsetsCliTest, AStopSignalReachesEveryChild) {
    // The signal is sent only once both children have printed their installing line, so each is
    // mid-installation.
    const SignalledRun r =
        runSignalled(HALVIK_CLI_PATH,
                     {"--simulate", "0x3350,latency=30ms,restart=1s", "--simulate",
                      "0x3350,latency=30ms,restart=1s", "flash", image(), "--all",
                      "--expect-version", "1.1.0build4"},
                     {}, SignalPlan{SIGTERM, [](const std::string& output) {
                                        return contains(output, "[serial VH0001]   Installing ") &&
                                               contains(output, "[serial VH0002]   Installing ");
                                    }});
    ASSERT_TRUE(r.signalled) << r.output;
    // 128 + SIGTERM (15) = 143, the status a shell gives a process ended by that signal.
    EXPECT_EQ(r.exit_code, 128 + SIGTERM) << r.output;
    // Each child prints its own cancellation, and each table row reports the image as applied but
    // not verified.
    for (const char* part : {"[serial VH0001] Cancelled.\n", "[serial VH0002] Cancelled.\n",
                             "serial VH0001  0x3350 VX-E  v1.0.0build1  -      stopped: The "
                             "firmware was applied but not "
                             "verified",
                             "serial VH0002  0x3350 VX-E  v1.0.0build1  -      stopped: The "
                             "firmware was applied but not "
                             "verified"}) {
        EXPECT_TRUE(contains(r.output, part)) << part << "\n" << r.output;
    }
}

}  // namespace
