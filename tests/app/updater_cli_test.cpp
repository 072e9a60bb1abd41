// The command-line tools as a user runs them: exact output and exit codes, against a
// virtual headset in virtual time.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "tests/app/command_run.h"
#include "tests/app/loopback_listener.h"
#include "tests/app/test_images.h"

namespace {

using ToolRun = CommandRun;

// Runs the updater's command-line tool and the image tool as child processes through `runCommand`,
// then checks their exit codes, standard output (`out`), standard error (`err`) and `output`,
// which the failure cases expect to hold both streams. Tests build one command string from
// environment assignments such as `HALVIK_UPDATER_SERVER=...` followed by `cli(...)`. A suite-wide
// fixture writes two firmware images once into a temporary folder. `DemoServer` starts the tool's
// own `serve-demo` and learns its URL from the child's output, while `FixedAnswerServer` serves
// one fixed body over a loopback listener thread. Across the file, exit code 2 means a usage
// error, 1 a failed operation and 0 success.
ToolRun run(const std::string& command) {
    return runCommand(command);
}

// Pastes `args` after the tool's path with one space between. The tests rely on this string being
// read by a shell: leading `VAR=value` words and quoted arguments such as `' 10'` only work that
// way.
std::string cli(const std::string& args) {
    return std::string(HALVIK_CLI_PATH) + " " + args;
}

// The tool's demo firmware server, run as its own process for the length of a test.
class DemoServer {
  public:
    // If `pipe` fails, `pid_` stays -1 and `url_` stays empty, so each test using the server stops
    // at its `ASSERT_FALSE(server.url().empty())` and the destructor kills nothing.
    DemoServer() {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe's write end, and the child drops the read
        // end, so everything the server prints arrives on `out[0]`.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // `--port=0` leaves the choice of a free port to the system; the printed variable is the
        // only place the test learns which port that was.
        char* argv[] = {const_cast<char*>(HALVIK_CLI_PATH), const_cast<char*>("serve-demo"),
                        const_cast<char*>("--port=0"), nullptr};
        posix_spawn(&pid_, HALVIK_CLI_PATH, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its own write end, so once the child exits or closes its output,
        // `read` returns 0 instead of blocking until the 20 s poll timeout.
        close(out[1]);
        // The server names the variable's value once it listens.
        const std::string marker = "export HALVIK_UPDATER_SERVER=";
        std::string output;
        char buffer[1024];
        // The loop runs until the marker has arrived and a newline follows it. While the marker is
        // missing, `find(marker)` is npos and `find('\n', npos)` is npos too, so the first test
        // alone keeps the loop going.
        while (output.find('\n', output.find(marker)) == std::string::npos ||
               output.find(marker) == std::string::npos) {
            pollfd fd{out[0], POLLIN, 0};
            // A silent child ends the wait after 20 s, and a poll error ends it at once; either
            // way `url_` stays empty.
            if (poll(&fd, 1, 20000) <= 0) break;
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            // End of file, meaning the child died or closed its output, ends the wait as well.
            if (n <= 0) break;
            output.append(buffer, static_cast<size_t>(n));
        }
        close(out[0]);
        const size_t at = output.find(marker);
        if (at != std::string::npos) {
            const size_t begin = at + marker.size();
            url_ = output.substr(begin, output.find('\n', begin) - begin);
        }
    }
    // `waitpid` reaps the child after SIGTERM, so no zombie outlives the test that started the
    // server.
    ~DemoServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // "http://127.0.0.1:PORT", empty when the server did not come up.
    const std::string& url() const { return url_; }
    // Ends with a space so the assignment can go straight in front of `cli(...)` in one shell
    // command.
    std::string env() const { return "HALVIK_UPDATER_SERVER=" + url_ + " "; }

  private:
    pid_t pid_ = -1;
    std::string url_;
};

// A hostile firmware server on loopback: every request gets the same 200 answer.
class FixedAnswerServer {
  public:
    // Serves the same `body_` for every path, so both the firmware manifest request and the
    // updater version request receive it.
    explicit FixedAnswerServer(std::string body) : body_(std::move(body)) {}
    // Trailing space, as in `DemoServer::env`, so the assignment can precede the command.
    std::string env() const { return listener_.serverVariable() + " "; }

  private:
    // Reads until the blank line that ends the headers, ignoring the path and any request body.
    // Unlike the stalling server, it waits without a poll timeout, so a client that never finishes
    // its headers keeps this call waiting.
    void answer(int connection) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = read(connection, buffer, sizeof buffer);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
        // `Content-Length` counts the body's bytes, so multi-byte UTF-8 text such as the direction
        // override is measured correctly. `Connection: close` and closing the socket mark the end
        // of the reply.
        const std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
            "\r\nConnection: close\r\n\r\n" + body_;
        if (write(connection, answer.data(), answer.size()) < 0) {
            // The client went away; the next one may still come.
        }
        close(connection);
    }

    // Declared before `listener_`, so it exists before the listener thread can call `answer`, and
    // it is destroyed only after the listener, since members are destroyed in reverse order.
    std::string body_;
    // Last: its thread uses the body.
    LoopbackListener listener_{[this](int connection) { answer(connection); }};
};

// The images are written once for the whole suite and shared read-only by its tests; `image()`
// resolves a name inside that folder.
class UpdaterCliTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The prefix plus the process id keeps the folder apart from those of other test processes
        // running at the same time.
        images_ = std::make_unique<TestImages>("halvik-cli-test-");
        // The `ChecksImages` test expects `vx-e.img` to report product 0x3350 and `v1.img` to be
        // refused as file version 1.
        images_->write("vx-e.img", {2, 0x3350});
        images_->write("v1.img", {1, 0});
    }
    static void TearDownTestSuite() { images_.reset(); }
    // Also used for names never written, such as `missing.img`, to get a path that is sure not to
    // exist.
    static std::string image(const char* name) { return images_->path(name); }

    static std::unique_ptr<TestImages> images_;
};
// A static member needs this one definition outside the class; the pointer stays null until
// `SetUpTestSuite` runs.
std::unique_ptr<TestImages> UpdaterCliTest::images_;

TEST_F(UpdaterCliTest, DescribesTheHeadset) {
    // One line per headset: product id, model, device node and serial, separated by two spaces.
    EXPECT_EQ(run(cli("--simulate 0x3350 devices")).output, "0x3350  VX-E  sim:1  serial VH0001\n");
    const ToolRun info = run(cli("--simulate 0x3360,version=1.2.9build5 info"));
    EXPECT_EQ(info.exit_code, 0);
    EXPECT_EQ(info.output,
              "Device node:      sim:1\n"
              "Product ID:       0x3360\n"
              "Device name:      VX-F\n"
              "Display name:     VX-B\n"
              "Language profile: none\n"
              "Firmware version: v1.2.9build5\n");
    // An unknown product id fails with exit 1, writes nothing to standard output and sends a
    // single error line to standard error.
    const ToolRun unknown = run(cli("--simulate 0x1A2B info"));
    EXPECT_EQ(unknown.exit_code, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "Error: Unsupported device: 0x1A2B\n");
}

TEST_F(UpdaterCliTest, ChecksImages) {
    // `missing.img` is never written, so the third call exercises the file-not-found error.
    EXPECT_EQ(run(cli("image " + image("vx-e.img"))).output, "0x3350\n");
    const ToolRun v1 = run(cli("image " + image("v1.img")));
    EXPECT_EQ(v1.exit_code, 1);
    EXPECT_EQ(v1.err, "Error -14: File version 1\n");
    EXPECT_EQ(run(cli("image " + image("missing.img"))).err, "Error -11: File not found\n");
}

TEST_F(UpdaterCliTest, FlashPrintsTheInstallationAndTheNewVersion) {
    const ToolRun flash =
        run(cli("--simulate 0x3350,version=1.0.0build1 --virtual-time flash " + image("vx-e.img")));
    EXPECT_EQ(flash.exit_code, 0);
    // Not a terminal: plain lines, no control characters, the figures named as on a terminal.
    // The device link's own steps are diagnostics, shown only with -v.
    EXPECT_TRUE(flash.output.starts_with("Installing " + image("vx-e.img") + "...\n  Installing "))
        << flash.output;
    EXPECT_TRUE(
        flash.output.ends_with("  Installing  100%  (2 of 2 blocks)\n"
                               "  Applying the firmware, waiting for the headset to "
                               "restart...\n"
                               "Firmware version now: v1.1.0build4\n"))
        << flash.output;
    // The output must contain no escape, no backspace and no older `Progress:` label, which would
    // clutter a log.
    EXPECT_EQ(flash.output.find('\x1b'), std::string::npos) << flash.output;
    EXPECT_EQ(flash.output.find('\b'), std::string::npos) << flash.output;
    EXPECT_EQ(flash.output.find("Progress:"), std::string::npos) << flash.output;

    const ToolRun verbose = run(
        cli("-v --simulate 0x3350,version=1.0.0build1 --virtual-time flash " + image("vx-e.img")));
    EXPECT_EQ(verbose.exit_code, 0);
    EXPECT_NE(verbose.err.find("  Applying firmware...done\n"), std::string::npos) << verbose.err;
    EXPECT_EQ(verbose.out.find("Applying firmware..."), std::string::npos) << verbose.out;
}

// With --expect-version, flash takes the same path as update and the window: a good
// installation whose result after the apply was lost or stale is settled by the version the
// headset then reports.
TEST_F(UpdaterCliTest, FlashVerifiesTheExpectedVersion) {
    // The tail every successful verified run must end with: the apply, the read-back and the
    // verified version.
    const std::string verified =
        "  Applying the firmware, waiting for the headset to restart...\n"
        "  Reading the installed version back...\n"
        "Firmware version verified: v1.1.0build4\n";
    // Without a build part the build does not count; the version read back is printed as is.
    for (const char* expected : {"1.1.0", "V1.1.0build4"}) {
        const ToolRun exact =
            run(cli("--simulate 0x3350,version=1.0.0build1 --virtual-time flash " +
                    image("vx-e.img") + " --expect-version " + expected));
        EXPECT_EQ(exact.exit_code, 0) << expected;
        EXPECT_TRUE(exact.output.ends_with(verified)) << expected << "\n" << exact.output;
    }
    // Each knob makes the apply step's reply go wrong or go missing. Because the headset did
    // install the image, `--expect-version` lets the version read back settle the outcome as
    // success.
    for (const char* knob : {"reject=0x0A", "silent=0x0A", "burst=5"}) {
        const ToolRun lost =
            run(cli(std::string("--simulate 0x3350,") + knob + " --virtual-time flash " +
                    image("vx-e.img") + " --expect-version 1.1.0build4"));
        EXPECT_EQ(lost.exit_code, 0) << knob << "\n" << lost.output;
        EXPECT_TRUE(lost.output.ends_with(verified)) << knob << "\n" << lost.output;
        // The same headset that kept its old firmware: the installation's own error stands.
        const ToolRun old = run(cli(std::string("--simulate 0x3350,old-version,") + knob +
                                    " --virtual-time flash " + image("vx-e.img") +
                                    " --expect-version 1.1.0build4"));
        EXPECT_EQ(old.exit_code, 1) << knob << "\n" << old.output;
        EXPECT_TRUE(old.err.starts_with("Error: Device update failed (")) << knob << old.err;
    }
}

TEST_F(UpdaterCliTest, FlashFailuresEndWithTheError) {
    struct Case {
        std::string args;
        std::string last_line;
    };
    const std::string applying = "  Applying the firmware, waiting for the headset to restart...\n";
    const std::string reading = "  Reading the installed version back...\n";
    // Cases failing before the apply (product mismatch, bad image, a silent block mid-transfer)
    // have no "Applying" line. Failures reported by the apply come after it, and version
    // mismatches come after the read-back line.
    const Case cases[] = {
        {"--simulate 0x3360 --virtual-time flash " + image("vx-e.img"),
         "Error: Firmware product mismatch. Device: 0x3360, Image: 0x3350\n"},
        {"--simulate 0x3350 --virtual-time flash " + image("v1.img"),
         "Error: Firmware image verification failed: File version 1\n"},
        {"--simulate 0x3350,result=0 --virtual-time flash " + image("vx-e.img"),
         applying + "Error: Device update failed (-15): Update failure\n"},
        {"--simulate 0x3350,never-return --virtual-time flash " + image("vx-e.img"),
         applying + "Error: Device update failed (-1): Device not found\n"
                    "Hint: the headset did not come back within 120 s of its restart; unplug "
                    "it, plug it in, and try again.\n"},
        {"--simulate 0x3350,silent-block=2 --virtual-time flash " + image("vx-e.img"),
         "Error: Device update failed (-6): Unable to read\n"
         "Hint: no answer from the headset within 30 s.\n"},
        {"--simulate 0x5410,reject=0x08 --virtual-time flash " + image("v1.img"),
         applying + "Error: Device update failed (-2): Unsupported command\n"},
        {"--simulate 0x3350 --virtual-time flash " + image("vx-e.img") + " --expect-version 1.3",
         reading + "Error: Firmware version verification failed. Expected 1.3, current 1.1.0\n"},
        // A build asked for is compared exactly: build 4 on the headset is not build 9.
        {"--simulate 0x3350 --virtual-time flash " + image("vx-e.img") +
             " --expect-version 1.1.0build9",
         reading + "Error: Firmware version verification failed. Expected 1.1.0build9, current "
                   "1.1.0build4\n"},
    };
    // Every failure exits with 1, and its last lines on `output` match the case.
    for (const Case& c : cases) {
        const ToolRun r = run(cli(c.args));
        EXPECT_EQ(r.exit_code, 1) << c.args;
        EXPECT_TRUE(r.output.ends_with(c.last_line)) << c.args << "\n" << r.output;
        // The progress stays on standard output, the error alone goes to standard error.
        EXPECT_TRUE(r.err.starts_with("Error: ")) << c.args << "\n" << r.err;
        // The progress line never reaches standard error, even when the run fails after it.
        EXPECT_EQ(r.err.find("Applying"), std::string::npos) << c.args;
    }
}

// The file is named before any headset is looked for: none is connected here.
TEST_F(UpdaterCliTest, FlashNamesAnImageItCannotRead) {
    const std::string missing = image("missing.img");
    // `path("")` appends an empty name to the folder, which gives the folder's own path with a
    // trailing separator; reading it must fail as a directory.
    const std::string folder = images_->path("");
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {missing, "Error: cannot read " + missing + ": No such file or directory\n"},
        {folder, "Error: cannot read " + folder + ": Is a directory\n"},
    };
    for (const auto& c : cases) {
        // No `--simulate` is given, so the expected file error shows the file is read before any
        // headset is searched for.
        const ToolRun r = run(cli("flash " + c.path + " --expect-version 1.1.0"));
        EXPECT_EQ(r.exit_code, 1) << c.path;
        EXPECT_EQ(r.out, "") << c.path;
        EXPECT_EQ(r.err, c.error) << c.path;
    }
}

// The window translates its texts; the tool installs no translator and speaks English in a
// French or German session too, for scripts that read its output.
TEST_F(UpdaterCliTest, SpeaksEnglishInAnyLocale) {
    for (const char* locale : {"fr_FR.UTF-8", "de_DE.UTF-8"}) {
        // For `fr_FR.UTF-8`, `substr(0, 2)` gives `LANGUAGE=fr`, so all three locale variables
        // name French.
        const std::string env = std::string("LC_ALL=") + locale + " LANG=" + locale +
                                " LANGUAGE=" + std::string(locale).substr(0, 2) + " ";
        const ToolRun failed =
            run(env +
                cli("--simulate 0x3350,silent-block=2 --virtual-time flash " + image("vx-e.img")));
        EXPECT_TRUE(failed.err.starts_with("Error: Device update failed (-6): Unable to read\n"))
            << locale << "\n"
            << failed.err;
        const ToolRun unsupported = run(env + cli("--simulate 0x1A2B info"));
        EXPECT_NE(unsupported.err.find("Unsupported device: 0x1A2B"), std::string::npos)
            << locale << "\n"
            << unsupported.err;
    }
}

TEST_F(UpdaterCliTest, SetsTheLanguage) {
    EXPECT_EQ(run(cli("--simulate 0x3350 --virtual-time set-language 3")).output,
              "Language 3 sent to the headset.\n");
    // 0x5410 is refused for `set-language`, although the flash cases above accept it.
    EXPECT_EQ(run(cli("--simulate 0x5410 set-language 3")).err,
              "Error: Unsupported device: 0x5410\n");
    EXPECT_EQ(run(cli("--simulate 0x3350 --virtual-time set-language 255")).output,
              "Language 255 sent to the headset.\n");
    // An attribute without room for the language: nothing is written, and that is an error.
    const ToolRun empty = run(cli("--simulate 0x3350,language-units=0 set-language 5"));
    EXPECT_EQ(empty.exit_code, 1);
    EXPECT_EQ(empty.output.find("sent to the headset"), std::string::npos) << empty.output;
}

TEST_F(UpdaterCliTest, LanguageIdsAreDecimalBytes) {
    // Octal, signs, blanks, hexadecimal and values the headset's one byte cannot hold.
    for (const char* id : {"010", "+7", "' 10'", "0x05", "256", "65536", "1e2", "''"}) {
        const ToolRun r = run(cli(std::string("--simulate 0x3350 set-language ") + id));
        EXPECT_EQ(r.exit_code, 2) << id;
        EXPECT_NE(r.output.find("bad language ID"), std::string::npos) << id << r.output;
    }
}

TEST_F(UpdaterCliTest, UsageErrorsExitWith2AndOneLineOnStandardError) {
    struct Case {
        const char* args;
        const char* says;
    };
    // Each `says` is only a fragment of the single error line; the prefix and the line count are
    // checked in the loop.
    const Case bad[] = {
        {"", "no command given"},
        {"frobnicate", "unknown command 'frobnicate'"},
        {"--bogus info", "unknown option '--bogus'"},
        {"-x info", "unknown option '-x'"},
        {"info extra", "'info' takes no argument"},
        {"set-language twelve", "bad language ID 'twelve'"},
        {"--simulate", "missing value after '--simulate'"},
        {"--simulate 0x3350,warp=9 info", "--simulate"},
        {"--virtual-time info", "--virtual-time needs --simulate"},
        {"info --expect-version 1.0", "'info' has no option '--expect-version'"},
        {"flash x.img --expect-version", "missing value after '--expect-version'"},
        {"check --language French", "'check' has no option '--language'"},
        {"check --json=yes", "unexpected value after '--json'"},
        {"update --language", "missing value after '--language'"},
        {"self-update", "'self-update' takes --check"},
        {"serve-demo --port 70000", "bad port '70000'"},
        {"serve-demo --port=-1", "bad port '-1'"},
        {"flash", "'flash' takes one argument, FILE"},
    };
    for (const Case& c : bad) {
        const ToolRun r = run(cli(c.args));
        EXPECT_EQ(r.exit_code, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_TRUE(r.err.starts_with("halvik-updater-cli: ")) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
        // The first newline must be the last character, so the message is exactly one line. An
        // empty `err` would also pass this check, since both sides are npos, but the prefix check
        // above already fails on it.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.args << "\n" << r.err;
    }
}

TEST_F(UpdaterCliTest, OptionsTakeTheirValueEitherWayAnywhereUntilDoubleDash) {
    // The same option before or after the command, with a space or with `=`, must give identical
    // output.
    for (const char* args : {"--simulate 0x3350 devices", "--simulate=0x3350 devices",
                             "devices --simulate 0x3350", "-v --simulate=0x3350 devices"}) {
        const ToolRun r = run(cli(args));
        EXPECT_EQ(r.exit_code, 0) << args;
        EXPECT_EQ(r.out, "0x3350  VX-E  sim:1  serial VH0001\n") << args;
        // Diagnostics only with -v, and only on standard error.
        EXPECT_EQ(r.err.starts_with("halvik.cli: firmware server: https://"),
                  std::string(args).starts_with("-v"))
            << args << "\n"
            << r.err;
    }
    // After "--" an option-like word is the command's argument: here a file name.
    const ToolRun file = run(cli("image -- --help"));
    EXPECT_EQ(file.exit_code, 1);
    EXPECT_EQ(file.err, "Error -11: File not found\n");
}

TEST_F(UpdaterCliTest, AnswersHelpAndVersionOnStandardOutput) {
    const struct {
        const char* args;
        const char* starts;
        const char* holds;  // and not in the others
    } cases[] = {
        {"--help", "Usage: halvik-updater-cli [OPTIONS] COMMAND", "Commands:\n"},
        {"-h", "Usage: halvik-updater-cli [OPTIONS] COMMAND", "Commands:\n"},
        {"--help flash", "Usage: halvik-updater-cli [OPTIONS] COMMAND", "Commands:\n"},
        {"flash --help", "Usage: halvik-updater-cli flash FILE [--expect-version V]",
         "Example:\n  halvik-updater-cli flash "},
        {"update x -h", "Usage: halvik-updater-cli update [--language NAME] [--allow-older]",
         "  --allow-older "},
        {"check --help", "Usage: halvik-updater-cli check [--json]", "  --json "},
        {"--help-simulate", "Usage: halvik-updater-cli --simulate DEVICE", "  never-return "},
        {"info --help-simulate", "Usage: halvik-updater-cli --simulate DEVICE", "  reject="},
    };
    for (const auto& c : cases) {
        const ToolRun r = run(cli(c.args));
        EXPECT_EQ(r.exit_code, 0) << c.args;
        EXPECT_TRUE(r.out.starts_with(c.starts)) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.holds), std::string::npos) << c.args << "\n" << r.out;
        EXPECT_EQ(r.err, "") << c.args;
    }
    // The overview names the commands, not the knobs.
    EXPECT_EQ(run(cli("--help")).out.find("never-return"), std::string::npos);
    // Every command has its own.
    for (const std::string command :
         {"devices", "info", "image", "set-language", "self-update", "serve-demo"}) {
        // Each listed command's help starts with its own usage line and carries an example for
        // that command.
        const ToolRun r = run(cli(command + " --help"));
        EXPECT_TRUE(r.out.starts_with("Usage: halvik-updater-cli " + command)) << r.out;
        EXPECT_NE(r.out.find("Example:\n  halvik-updater-cli " + command), std::string::npos)
            << r.out;
    }
    const ToolRun version = run(cli("--version"));
    EXPECT_EQ(version.exit_code, 0);
    // The expected line joins the string literal with the project version macro at compile time.
    EXPECT_EQ(version.out, "halvik-updater-cli " HALVIK_PROJECT_VERSION "\n");
}

TEST_F(UpdaterCliTest, ChecksTheHeadsetAgainstTheFirmwareServer) {
    const DemoServer server;
    ASSERT_FALSE(server.url().empty());
    // The assignment points the tool at the demo server for this one run. `--simulate 0x3350`
    // without a version gives the headset v1.0.0build1, as the expected text shows.
    const ToolRun text = run(server.env() + cli("--simulate 0x3350 check"));
    EXPECT_EQ(text.exit_code, 0) << text.output;
    EXPECT_EQ(text.output,
              "Headset:           VX-E (0x3350), VX-A\n"
              "Installed version: v1.0.0build1\n"
              "Offered version:   1.1.0\n"
              "Update available:  yes\n"
              "Languages:         English: VX-E_v1.1.0_English.img, version 1.1.0 "
              "[default]\n"
              "                   Français (French): VX-E_v1.1.0_French.img, version 1.1.0\n");

    const ToolRun json =
        run(server.env() + cli("--simulate 0x3350,version=1.1.0build2 check --json"));
    EXPECT_EQ(json.exit_code, 0) << json.output;
    // The manifest URL is expected to be built from the server's own base URL, so the test derives
    // it the same way.
    const std::string manifest = server.url() + "/halvikbluetoothmanager/Firmware";
    for (const std::string& part :
         {std::string(R"("productId": "0x3350")"), std::string(R"("languageProfile": "none")"),
          std::string(R"("currentVersion": "v1.1.0build2")"),
          std::string(R"("foundOnServer": true)"), std::string(R"("hasDifferentFiles": true)"),
          R"("manifestURL": ")" + manifest + "\"", std::string(R"("updateAvailable": true)"),
          std::string(R"("languageId": 1001)"), std::string(R"("displayName": "Français")")}) {
        EXPECT_NE(json.output.find(part), std::string::npos) << part << "\n" << json.output;
    }
}

TEST_F(UpdaterCliTest, UpdatesTheHeadsetWithTheChosenLanguage) {
    const DemoServer server;
    ASSERT_FALSE(server.url().empty());
    // The language is matched regardless of case: `french` selects `VX-E_v1.1.0_French.img`.
    const ToolRun r = run(server.env() + cli("--simulate 0x3350 --virtual-time update --language "
                                             "french"));
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("Downloading VX-E_v1.1.0_French.img...\n"), std::string::npos)
        << r.output;
    // The installation is told in the words flash uses, and ends with the same line.
    EXPECT_NE(r.output.find("Installing VX-E_v1.1.0_French.img...\n  Installing "),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(
        r.output.ends_with("  Applying the firmware, waiting for the headset to restart...\n"
                           "  Reading the installed version back...\n"
                           "Firmware version verified: v1.1.0build4\n"))
        << r.output;

    // An unknown language fails with exit 1 and lists the names the server offered.
    const ToolRun unknown = run(server.env() + cli("--simulate 0x3350 update --language Klingon"));
    EXPECT_EQ(unknown.exit_code, 1);
    EXPECT_EQ(unknown.err,
              "Error: no firmware for the language 'Klingon'; offered: English, French\n");
}

TEST_F(UpdaterCliTest, SeveralHeadsetsNeedADevice) {
    // Two `--simulate` options create two headsets, numbered `sim:1` and `sim:2` in order.
    const std::string two = "--simulate 0x3350 --simulate 0x3360,version=1.2.9build5 ";
    const ToolRun refused = run(cli(two + "info"));
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "Several headsets are connected; choose one with --device NODE, SERIAL or PORT:\n"
              "0x3350  VX-E  sim:1  serial VH0001\n"
              "0x3360  VX-F  sim:2  serial VH0002\n");
    const ToolRun chosen = run(cli(two + "--device sim:2 info"));
    EXPECT_EQ(chosen.exit_code, 0) << chosen.err;
    EXPECT_TRUE(chosen.out.starts_with("Device node:      sim:2\nProduct ID:       0x3360\n"))
        << chosen.out;
    // A `--device` naming no connected headset fails and lists those that are connected.
    const ToolRun absent = run(cli(two + "--device=/dev/hidraw9 info"));
    EXPECT_EQ(absent.exit_code, 1);
    EXPECT_TRUE(absent.err.starts_with("No headset at /dev/hidraw9; connected:\n")) << absent.err;
    // Listing needs no choice.
    EXPECT_EQ(run(cli(two + "devices")).out,
              "0x3350  VX-E  sim:1  serial VH0001\n0x3360  VX-F  sim:2  serial VH0002\n");
}

TEST_F(UpdaterCliTest, DevicesAndInfoAsJson) {
    const ToolRun devices = run(cli("--simulate 0x3350 devices --json"));
    EXPECT_EQ(devices.exit_code, 0);
    for (const char* part :
         {R"("productId": "0x3350")", R"("modelName": "VX-E")", R"("node": "sim:1")"}) {
        EXPECT_NE(devices.out.find(part), std::string::npos) << part << "\n" << devices.out;
    }
    // With no headset, `devices --json` still prints a JSON `devices` list but exits with 1.
    const ToolRun none = run(cli("devices --json"));
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_NE(none.out.find(R"("devices": [)"), std::string::npos) << none.out;

    const ToolRun info = run(cli("--simulate 0x3360,version=1.2.9build5 info --json"));
    EXPECT_EQ(info.exit_code, 0);
    for (const char* part : {R"("productId": "0x3360")", R"("deviceName": "VX-F")",
                             R"("currentVersion": "v1.2.9build5")", R"("node": "sim:1")"}) {
        EXPECT_NE(info.out.find(part), std::string::npos) << part << "\n" << info.out;
    }
    const ToolRun unknown = run(cli("--simulate 0x1A2B info --json"));
    EXPECT_EQ(unknown.exit_code, 1);
    EXPECT_NE(unknown.out.find(R"("description": "Unsupported device: 0x1A2B")"), std::string::npos)
        << unknown.out;
}

TEST_F(UpdaterCliTest, AnOlderFirmwareIsInstalledOnlyWhenAskedFor) {
    const DemoServer server;
    ASSERT_FALSE(server.url().empty());
    // The demo server offers 1.1.0; the headset has 1.2.0.
    const std::string newer = "--simulate 0x3350,version=1.2.0build1 --virtual-time ";
    const ToolRun check = run(server.env() + cli(newer + "check"));
    EXPECT_NE(check.out.find("Offered version:   1.1.0 (older than installed)\n"),
              std::string::npos)
        << check.out;
    const ToolRun json = run(server.env() + cli(newer + "check --json"));
    EXPECT_NE(json.out.find(R"("olderThanInstalled": true)"), std::string::npos) << json.out;

    const ToolRun refused = run(server.env() + cli(newer + "update"));
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err,
              "Error: the offered firmware 1.1.0 is older than the installed v1.2.0build1; add "
              "--allow-older to install it anyway\n");
    EXPECT_EQ(refused.out.find("Downloading"), std::string::npos) << refused.out;

    const ToolRun allowed = run(server.env() + cli(newer + "update --allow-older"));
    EXPECT_EQ(allowed.exit_code, 0) << allowed.err;
    EXPECT_TRUE(allowed.out.ends_with("Firmware version verified: v1.1.0build4\n")) << allowed.out;

    // An older headset gets the offer as before, and nothing calls it older.
    const ToolRun older = run(server.env() + cli("--simulate 0x3350 check --json"));
    EXPECT_NE(older.out.find(R"("olderThanInstalled": false)"), std::string::npos) << older.out;
}

TEST_F(UpdaterCliTest, AsksWhetherANewerUpdaterExists) {
    const DemoServer server;
    ASSERT_FALSE(server.url().empty());
    const ToolRun r = run(server.env() + cli("self-update --check"));
    EXPECT_EQ(r.exit_code, 0);
    // The demo server's answer for the updater's own version gives the expected up-to-date
    // message.
    EXPECT_EQ(r.output, "The updater is up to date (version 0.1.0).\n");
}

TEST_F(UpdaterCliTest, ServerTextReachesTheTerminalEscaped) {
    // Both manifests in one body: a clear-screen and a bell in the version, colour in the file
    // name, a writing-direction override in the updater's version.
    const FixedAnswerServer server(
        "VX-E:1.2\x1b[2J\x07:VX-E\x1b[31m.img\n"
        "HalvikVexUpdaterForMac:9.9\xe2\x80\xae:Setup.pkg\n");
    const ToolRun check = run(server.env() + cli("--simulate 0x3350 check"));
    // Control characters from the server appear as visible escapes such as `\x1B` and `\x07`
    // instead of reaching the terminal raw.
    EXPECT_NE(check.output.find("Offered version:   1.2\\x1B[2J\\x07\n"), std::string::npos)
        << check.output;

    const ToolRun update = run(server.env() + cli("--simulate 0x3350 --virtual-time update"));
    EXPECT_NE(update.output.find("Downloading VX-E\\x1B[31m.img...\n"), std::string::npos)
        << update.output;

    const ToolRun self = run(server.env() + cli("self-update --check"));
    EXPECT_NE(self.output.find("version 9.9\\u{202E}.0 "), std::string::npos) << self.output;

    // All three runs are checked for raw escape, bell and override bytes anywhere in their output.
    for (const ToolRun& r : {check, update, self}) {
        EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find('\x07'), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("\xe2\x80\xae"), std::string::npos) << r.output;
    }
}

TEST_F(UpdaterCliTest, ServerFailuresAreReportedWithTheirType) {
    // Nothing listens on port 1.
    const ToolRun refused =
        run("HALVIK_UPDATER_SERVER=http://127.0.0.1:1 " + cli("--simulate 0x3350 check --json"));
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.output.find(R"("type": "NetworkError")"), std::string::npos)
        << refused.output;
    EXPECT_NE(refused.output.find(R"("case": "ConnectionRefusedError")"), std::string::npos)
        << refused.output;

    // The unsupported headset is reported even though the server at port 1 cannot be reached.
    const ToolRun noHeadset =
        run("HALVIK_UPDATER_SERVER=http://127.0.0.1:1 " + cli("--simulate 0x1A2B check --json"));
    EXPECT_EQ(noHeadset.exit_code, 1);
    EXPECT_NE(noHeadset.output.find(R"("description": "Unsupported device: 0x1A2B")"),
              std::string::npos)
        << noHeadset.output;
}

TEST_F(UpdaterCliTest, RefusesAServerOverrideThatIsNotSafe) {
    // An http URL to a host other than loopback is refused as a usage error (exit 2), while the
    // loopback http servers above are accepted.
    const ToolRun r =
        run("HALVIK_UPDATER_SERVER=http://firmware.example.com " + cli("--simulate 0x3350 check"));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.output.find("HALVIK_UPDATER_SERVER"), std::string::npos) << r.output;
}

TEST_F(UpdaterCliTest, ImageToolBuildsAndInspects) {
    const std::string tool = HALVIK_IMAGE_TOOL_PATH;
    const std::string out = image("built.img");
    // The image tool's output must be readable by the CLI's `image` command, which reports the
    // product given here.
    ASSERT_EQ(run(tool + " create " + out + " --product 0x3370 --section-fill 2K" +
                  " --firmware-version 2.0build7")
                  .exit_code,
              0);
    EXPECT_EQ(run(cli("image " + out)).output, "0x3370\n");
    const ToolRun inspect = run(tool + " inspect " + out);
    EXPECT_EQ(inspect.exit_code, 0);
    EXPECT_NE(inspect.output.find("v2.0build7"), std::string::npos) << inspect.output;
    // One flipped byte in the section fails the digest check.
    {
        // Opening with both in and out keeps the file's contents; only the byte at offset 100 is
        // overwritten.
        std::fstream f(out, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(100);
        f.put('\x7F');
    }
    EXPECT_EQ(run(tool + " inspect " + out).exit_code, 1);
    // `create` with an output name but no section options is a usage error.
    EXPECT_EQ(run(tool + " create " + out).exit_code, 2);
}

TEST_F(UpdaterCliTest, ImageToolReadsItsCommandLineLikeTheOthers) {
    const std::string tool = HALVIK_IMAGE_TOOL_PATH;
    // Sections in the order given, whichever way their values are written.
    const std::string out = image("ordered.img");
    // Options come before and after the output name, with `=` or a space, and sections keep the
    // order given.
    ASSERT_EQ(run(tool + " create --product=0x3370 " + out + " --section-fill=1K --section " +
                  image("v1.img") + " --format 2")
                  .exit_code,
              0);
    const ToolRun inspect = run(tool + " inspect " + out);
    // Section 0 is expected to be the 1K fill, listed with its 1024 bytes.
    EXPECT_NE(inspect.out.find("  0     0x00000064        1024"), std::string::npos) << inspect.out;

    const ToolRun help = run(tool + " inspect --help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: halvik-image create OUT")) << help.out;
    EXPECT_EQ(run(tool + " --version").out, "halvik-image " HALVIK_PROJECT_VERSION "\n");
    // "--" makes "--help" a file name.
    const ToolRun file = run(tool + " inspect -- --help");
    EXPECT_EQ(file.exit_code, 1);
    // With `--` in front, `--help` is treated as a file name that cannot be read, so the run exits
    // with 1 instead of printing help.
    EXPECT_TRUE(file.out.starts_with("File: --help (cannot be read")) << file.out;

    struct Case {
        const char* args;
        const char* says;
    };
    const Case bad[] = {
        {"", "a command is needed"},
        {"inspect", "inspect takes exactly one file name"},
        {"create x.img --section-fill", "missing value after '--section-fill'"},
        {"create x.img --bogus 1", "unknown option '--bogus'"},
        {"create x.img --section-fill 1K --format 3", "--format takes 1 or 2"},
    };
    // The same checks as for the CLI's usage errors: exit 2, the tool's own name as the prefix,
    // and exactly one line.
    for (const Case& c : bad) {
        const ToolRun r = run(tool + " " + c.args);
        EXPECT_EQ(r.exit_code, 2) << c.args;
        EXPECT_TRUE(r.err.starts_with("halvik-image: ")) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.args << "\n" << r.err;
    }
}

}  // namespace
