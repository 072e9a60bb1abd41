/*
 * Keeps each command's help as a static table of name and text pairs and answers a command word by
 * a linear search through it, appending the pointer to the global and simulation help. The
 * simulation help joins fixed text around the knob list that virtualHeadsetOptionsHelp() returns,
 * so that list is not repeated here.
 */
#include "app/cli_command_help.h"

#include "sim/virtual_headset_options.h"

namespace {

// One command's help. `name` is matched exactly and case-sensitively by cliCommandHelp, so only
// the lower-case command word finds its entry.
struct CommandHelp {
    const char* name;
    // Because every line of `text` ends in "\n" and kGlobalOptions begins with "\n", the appended
    // pointer always follows one blank line after the example.
    const char* text;  // from the usage line to the example, each line ended
};

// Where the options every command takes are described.
constexpr char kGlobalOptions[] =
    "\n"
    "The options every command takes (--device, --simulate, -v, ...): halvik-updater-cli\n"
    "--help; the virtual headset's knobs: halvik-updater-cli --help-simulate\n";

// Searched front to back, so the first entry with a given name wins. The self-update entry exists
// only in builds without HALVIK_NO_SELF_UPDATE; elsewhere "self-update" gets the empty answer of
// an unknown word.
const CommandHelp kCommandHelp[] = {
    {"devices",
     "Usage: halvik-updater-cli devices [--json]\n"
     "\n"
     "Lists the connected headsets: product ID, model and device node. Exits with 1 when\n"
     "there is none.\n"
     "\n"
     "Options:\n"
     "  --json             one JSON object: {\"devices\": [{\"productId\", \"modelName\", "
     "\"node\"}]}\n"
     "\n"
     "Example:\n"
     "  halvik-updater-cli devices --json\n"},
    {"info",
     "Usage: halvik-updater-cli info [--json]\n"
     "\n"
     "Recognises the connected headset as the updater does: device node, product ID, device\n"
     "name, display name, language profile and firmware version.\n"
     "\n"
     "Options:\n"
     "  --json             one JSON object: {\"device\": {...}}, or {\"error\": {...}}\n"
     "\n"
     "Example:\n"
     "  halvik-updater-cli info\n"},
    {"image",
     "Usage: halvik-updater-cli image FILE\n"
     "\n"
     "Checks a firmware image (every section digest) and prints the product ID it is made\n"
     "for, or the status code and its text. No headset is needed.\n"
     "\n"
     "Example:\n"
     "  halvik-updater-cli image VX-E_v1.1.0_English.img\n"},
    {"flash",
     "Usage: halvik-updater-cli flash FILE [--expect-version V]\n"
     "       halvik-updater-cli flash FILE --all --expect-version V [--json]\n"
     "\n"
     "Installs the firmware image FILE on the connected headset, after checking that it is\n"
     "sound and made for this product. Without --expect-version it then prints the version\n"
     "the headset reports; with it, it waits for the headset's restart and reads the version\n"
     "back (up to 20 times, a second apart) until it is V, as the updater does after an\n"
     "update.\n"
     "\n"
     "Options:\n"
     "  --expect-version V the version the image installs; with a build or release-candidate\n"
     "                     part (1.1.0build4, 1.2rc3) it must match exactly, otherwise the\n"
     "                     build number does not count\n"
     "  --all              every connected headset of the image's product at once, each in a\n"
     "                     process of its own, with a closing table (--json: one record each)\n"
     "\n"
     "Example:\n"
     "  halvik-updater-cli flash VX-E_v1.1.0_English.img --expect-version 1.1.0\n"},
    {"set-language",
     "Usage: halvik-updater-cli set-language ID\n"
     "\n"
     "Switches the headset's voice-prompt language to the language ID, a decimal number from\n"
     "0 to 255.\n"
     "\n"
     "Example:\n"
     "  halvik-updater-cli set-language 2\n"},
    {"check",
     "Usage: halvik-updater-cli check [--json]\n"
     "\n"
     "Reads the headset, then the firmware server's offer for it: the installed and the\n"
     "offered version, whether an update is available, and the voice-prompt language\n"
     "choices. An offer older than the installed firmware is marked \"older than installed\".\n"
     "\n"
     "Options:\n"
     "  --json             one JSON object, for scripts; a failure gives\n"
     "                     {\"error\": {\"type\", \"case\", \"description\"}} and exit status 1\n"
     "\n"
     "Example:\n"
     "  halvik-updater-cli check --json\n"},
    {"update",
     "Usage: halvik-updater-cli update [--language NAME] [--allow-older]\n"
     "       halvik-updater-cli update --all [--json]\n"
     "\n"
     "Performs a whole update as the updater does: the check, the download of the offered\n"
     "image, the installation, the wait for the restart and the version check.\n"
     "\n"
     "Options:\n"
     "  --language NAME    the image of this voice-prompt language, one of those 'check'\n"
     "                     lists (by key or name); the first one otherwise\n"
     "  --allow-older      install the offered firmware even when it is older than the\n"
     "                     installed one\n"
     "  --all              every connected headset at once, each in a process of its own,\n"
     "                     with a closing table (--json: one record each)\n"
     "\n"
     "Example:\n"
     "  halvik-updater-cli update --language French\n"},
#ifndef HALVIK_NO_SELF_UPDATE
    {"self-update",
     "Usage: halvik-updater-cli self-update --check\n"
     "\n"
     "Asks the server whether a newer version of the updater exists. Nothing downloaded is\n"
     "ever run.\n"
     "\n"
     "Options:\n"
     "  --check            only ask (required)\n"
     "\n"
     "Example:\n"
     "  halvik-updater-cli self-update --check\n"},
#endif
    {"serve-demo",
     "Usage: halvik-updater-cli serve-demo [--port N]\n"
     "\n"
     "Runs the demo firmware server on 127.0.0.1 until Ctrl-C, and prints the\n"
     "HALVIK_UPDATER_SERVER value that points the updater at it.\n"
     "\n"
     "Options:\n"
     "  --port N           the port to listen on (default: any free one)\n"
     "\n"
     "Example:\n"
     "  halvik-updater-cli serve-demo --port 8080\n"},
};

}  // namespace

// Example: "flash" returns the flash entry's text followed by kGlobalOptions; "Flash" or
// "frobnicate" match no entry and return an empty string, which callers can test to tell an
// unknown word.
QString cliCommandHelp(const QString& command) {
    for (const CommandHelp& entry : kCommandHelp) {
        if (command == QLatin1String(entry.name)) {
            // The entry is decoded as UTF-8 and kGlobalOptions as Latin-1; both strings hold only
            // ASCII, so either reading gives the same text.
            return QString::fromUtf8(entry.text) + QLatin1String(kGlobalOptions);
        }
    }
    // A null QString, which is also empty.
    return QString();
}

// Three parts in order: the fixed usage and description up to "Knobs:", the knob list converted
// from std::string as UTF-8, then the example line.
QString cliSimulateHelp() {
    return QStringLiteral(
               "Usage: halvik-updater-cli --simulate DEVICE [--virtual-time] COMMAND\n"
               "\n"
               "Runs the command against a virtual headset instead of USB. DEVICE is a product\n"
               "ID and knobs, comma-separated; --simulate given again adds one more headset.\n"
               "The knobs also make the headset misbehave on purpose.\n"
               "\n"
               "Knobs:\n") +
           QString::fromStdString(virtualHeadsetOptionsHelp()) +
           QStringLiteral(
               "\n"
               "Example:\n"
               "  halvik-updater-cli --simulate 0x3350,version=1.0.0build1,restart=2s info\n");
}
