// halvik-image: builds firmware image containers and shows what is inside one.
//
//   halvik-image create OUT [--format 1|2] [--product 0xPPPP]
//                (--section FILE | --section-fill SIZE)... [--firmware-version 1.1.0build4]
//   halvik-image inspect FILE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line_answers.h"
#include "device/device_status.h"
#include "device/image_container.h"
#include "device/image_writer.h"
#include "device/md5.h"
#include "sim/firmware_marker.h"

namespace {

// Exit status: 0 on success, 1 when reading, writing or the image check fails, 2 for a
// command-line mistake.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Section offsets and sizes are 32-bit fields, so a whole image stays below 4 GiB.
constexpr uint64_t kMaxImageSize = UINT32_MAX;
constexpr uint64_t kKibi = 1024;
constexpr uint64_t kMebi = 1024 * 1024;
// Product IDs are 16-bit, so values above 0xFFFF are rejected.
constexpr uint32_t kMaxProductId = 0xFFFF;
// Seed of the --section-fill bytes; each section mixes in its position so sections differ.
constexpr uint64_t kFillSeed = 0x48414C56494B0001ull;

constexpr char kProgram[] = "halvik-image";
constexpr const char* kUsage =
    "Usage: halvik-image create OUT [--format 1|2] [--product 0xPPPP]\n"
    "                    (--section FILE | --section-fill SIZE)... "
    "[--firmware-version 1.1.0build4]\n"
    "       halvik-image inspect FILE\n"
    "\n"
    "Builds firmware image containers and shows what is inside one.\n"
    "\n"
    "SIZE is a byte count with an optional K or M suffix. --product is required for\n"
    "format 2. --firmware-version appends a version record to section 0. Sections are\n"
    "laid out in the order given.\n"
    "\n"
    "Options take their value as '--opt value' or '--opt=value'; '--' ends the options.\n"
    "  -h, --help         show this help\n"
    "  --version          show the program's version\n";

using byte_vector = std::vector<uint8_t>;

// Prefixes the program name, points to --help and returns the usage exit code 2.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "%s: %s (see --help)\n", kProgram, message.c_str());
    return kExitUsage;
}

int failure(const std::string& message) {
    std::fprintf(stderr, "halvik-image: %s\n", message.c_str());
    return kExitFailure;
}

// --- numbers -------------------------------------------------------------------------------

std::optional<uint64_t> parse_unsigned(std::string_view text, int base) {
    // The whole text must be digits in `base`. from_chars accepts no sign, spaces or "0x" prefix,
    // and reports a value beyond 64 bits as an error. Example: "12a" in base 10 stops before 'a',
    // so stop != end and the result is nullopt; empty text is rejected as well.
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

// "0x3350" or "13136".
std::optional<uint16_t> parse_product(std::string_view text) {
    std::optional<uint64_t> value;
    // "0x3350" is read as hex (13136); "13136" is read as decimal. A bare "0x" leaves empty text
    // and fails.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        value = parse_unsigned(text.substr(2), 16);
    } else {
        value = parse_unsigned(text, 10);
    }
    if (!value || *value > kMaxProductId) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(*value);
}

// "4096", "64K", "64M".
std::optional<uint64_t> parse_size(std::string_view text) {
    uint64_t unit = 1;
    // The suffix picks the unit and is then dropped: "64K" becomes 64 × 1024 = 65536. A lone "K"
    // leaves empty text and fails.
    if (text.ends_with('K') || text.ends_with('k')) {
        unit = kKibi;
    } else if (text.ends_with('M') || text.ends_with('m')) {
        unit = kMebi;
    }
    if (unit != 1) {
        text.remove_suffix(1);
    }
    std::optional<uint64_t> count = parse_unsigned(text, 10);
    // The limit test divides instead of multiplying, so it cannot overflow: "4096M" has count 4096
    // > UINT32_MAX / 1048576 = 4095, so it is rejected, while "4095M" gives 4293918720.
    if (!count || *count > kMaxImageSize / unit) {
        return std::nullopt;
    }
    return *count * unit;
}

// --- files ---------------------------------------------------------------------------------

std::optional<byte_vector> read_all(int fd, uint64_t size, std::string& error) {
    // The size comes from fstat and is capped before the buffer is allocated.
    if (size > kMaxImageSize) {
        error = "larger than 4 GiB";
        return std::nullopt;
    }
    byte_vector data(size);
    size_t done = 0;
    // Reads until the buffer is full. EINTR is retried, and a read of 0 means the file is now
    // shorter than fstat reported.
    while (done < data.size()) {
        ssize_t got = ::read(fd, data.data() + done, data.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            error = got < 0 ? std::strerror(errno) : "the file shrank while being read";
            return std::nullopt;
        }
        done += static_cast<size_t>(got);
    }
    return data;
}

// A whole regular file; on failure the reason is left in `error`.
std::optional<byte_vector> read_file(const std::string& path, std::string& error) {
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO; such files are then rejected
    // by the S_ISREG test.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    // Every path falls through to the single close, and `data` is set only when the whole file was
    // read.
    struct stat st {};
    std::optional<byte_vector> data;
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
    } else {
        data = read_all(fd, static_cast<uint64_t>(st.st_size), error);
    }
    ::close(fd);
    return data;
}

// Returns false without a message; the caller takes the reason from errno.
bool write_all(int fd, const byte_vector& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t wrote = ::write(fd, data.data() + done, data.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// Written under a temporary name in the same folder and renamed, so OUT is either the old
// file or the complete new one.
std::optional<std::string> write_atomically(const std::string& path, const byte_vector& data) {
    // mkstemp replaces the XXXXXX. The temporary file sits in OUT's folder, so the rename stays on
    // one file system.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        return std::string("cannot create a file next to ") + path + ": " + std::strerror(errno);
    }
    // Short-circuit order: write, then set mode 0644, then fsync. The contents are on disk before
    // the rename makes them visible under OUT.
    const bool written = write_all(fd, data) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // errno is saved before close, which could overwrite it.
    const int saved_errno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        // When writing and closing both succeeded, the failure was the rename, so its current
        // errno is reported; otherwise the saved one is.
        const int reason = written && closed ? errno : saved_errno;
        ::unlink(temp.c_str());
        return std::string("cannot write ") + path + ": " + std::strerror(reason);
    }
    return std::nullopt;
}

// --- create --------------------------------------------------------------------------------

struct section_request {
    std::string file;  // empty for a filled section
    // Used only when `file` is empty.
    uint64_t fill_size = 0;
};

struct create_options {
    std::string out;
    // Format 2 unless --format 1 is given; format 2 also needs --product.
    int format = 2;
    std::optional<uint16_t> product;
    std::vector<section_request> sections;
    std::optional<sim_firmware_version> firmware_version;
};

// Applies one "--name value" pair; an error message on failure.
std::optional<std::string> apply_option(create_options& options, std::string_view name,
                                        const std::string& value) {
    // Option names with no branch here, such as help or version, are left alone.
    if (name == "format") {
        if (value != "1" && value != "2") {
            return "--format takes 1 or 2, not '" + value + "'";
        }
        // Only the exact texts "1" and "2" reach this line.
        options.format = value == "1" ? 1 : 2;
    } else if (name == "product") {
        options.product = parse_product(value);
        if (!options.product) {
            return "--product takes a product ID such as 0x3350, not '" + value + "'";
        }
    } else if (name == "section") {
        // The file is only recorded here; it is read, and may fail, in load_sections.
        options.sections.push_back({value, 0});
    } else if (name == "section-fill") {
        std::optional<uint64_t> size = parse_size(value);
        if (!size) {
            return "--section-fill takes a size such as 4096, 64K or 2M, not '" + value + "'";
        }
        options.sections.push_back({"", *size});
    } else if (name == "firmware-version") {
        options.firmware_version = sim_parse_version(value);
        if (!options.firmware_version) {
            return "--firmware-version takes a version such as 1.1.0build4, not '" + value + "'";
        }
    }
    return std::nullopt;
}

// The options in the order given: the sections are laid out in that order, so --section and
// --section-fill are taken one by one rather than option by option.
std::optional<std::string> parse_create(const QCommandLineParser& parser, create_options& options) {
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        return std::string(positional.isEmpty() ? "create needs the output file name"
                                                : "create takes one output file name");
    }
    // encodeName gives the file-system encoding of the name.
    options.out = QFile::encodeName(positional.first()).toStdString();
    std::map<QString, qsizetype> taken;
    for (const QString& name : parser.optionNames()) {
        // optionNames lists every occurrence in command-line order, and values(name) lists that
        // option's values in the same order. taken[name] pairs the k-th occurrence with the k-th
        // value. Example: "--section a --section-fill 4K --section b" yields sections a, a 4K
        // fill, then b.
        const QString value = parser.values(name).value(taken[name]++);
        const QByteArray text =
            name == QLatin1String("section") ? QFile::encodeName(value) : value.toUtf8();
        if (auto error = apply_option(options, name.toStdString(), text.toStdString())) {
            return error;
        }
    }
    // These checks run after all options, so each option's own error is reported first.
    if (options.sections.empty()) {
        return std::string("an image needs at least one --section or --section-fill");
    }
    if (options.format == 2 && !options.product) {
        return std::string("a format 2 image needs --product");
    }
    return std::nullopt;
}

byte_vector fill_bytes(uint64_t size, uint64_t index) {
    byte_vector data(size);
    // Mixing in the section index gives each position its own byte stream, and the same size and
    // index always give the same bytes.
    uint64_t state = kFillSeed ^ (index * 0x9E3779B97F4A7C15ull);
    for (uint8_t& b : data) {
        // xorshift64: cheap, deterministic, and varied enough that no section repeats.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Each step keeps only the top byte of the 64-bit state.
        b = static_cast<uint8_t>(state >> 56);
    }
    return data;
}

std::optional<std::string> load_sections(const create_options& options,
                                         std::vector<byte_vector>& contents) {
    // The running total starts with the header and entry table. It is checked after each section,
    // so an oversized image fails before later files are read.
    uint64_t total = IMAGE_HEADER_SIZE + options.sections.size() * IMAGE_ENTRY_SIZE;
    std::string error;
    for (size_t i = 0; i < options.sections.size(); ++i) {
        const section_request& request = options.sections[i];
        if (request.file.empty()) {
            // Passing i makes fill sections at different positions differ.
            contents.push_back(fill_bytes(request.fill_size, i));
        } else if (std::optional<byte_vector> data = read_file(request.file, error)) {
            contents.push_back(std::move(*data));
        } else {
            return "cannot read section file " + request.file + ": " + error;
        }
        // The version record is appended to section 0 before its size is added, so the limit check
        // counts it.
        if (i == 0 && options.firmware_version) {
            const byte_vector record = sim_version_record(*options.firmware_version);
            contents[0].insert(contents[0].end(), record.begin(), record.end());
        }
        total += contents.back().size();
        if (total > kMaxImageSize) {
            return std::string("the image would exceed 4 GiB, the limit of its offsets");
        }
    }
    return std::nullopt;
}

int run_create(const QCommandLineParser& parser) {
    create_options options;
    if (std::optional<std::string> error = parse_create(parser, options)) {
        return usage_error(*error);
    }
    std::vector<byte_vector> contents;
    if (std::optional<std::string> error = load_sections(options, contents)) {
        return failure(*error);
    }
    std::vector<image_section_input> inputs;
    // inputs point into contents, which must stay unchanged until image_build returns.
    for (const byte_vector& c : contents) {
        inputs.push_back({c.data(), c.size()});
    }
    // A format 1 image without --product gets product ID 0.
    const image_layout layout{options.format, options.product.value_or(0)};
    const byte_vector image = image_build(layout, inputs.data(), inputs.size());
    if (std::optional<std::string> error = write_atomically(options.out, image)) {
        return failure(*error);
    }
    std::printf("Wrote %s: format %d, product ID 0x%04X, %zu section(s), %zu bytes\n",
                options.out.c_str(), layout.format_version, layout.product_id, inputs.size(),
                image.size());
    return kExitOk;
}

// --- inspect -------------------------------------------------------------------------------

uint32_t le32_at(const byte_vector& data, size_t at) {
    // Little-endian: bytes 01 02 03 04 give 0x04030201. The caller must ensure that at + 3 is
    // inside the buffer.
    return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
           static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

std::string hex(const uint8_t* data, size_t size) {
    std::string text;
    // Two hex digits plus the terminating NUL that snprintf writes.
    char pair[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", data[i]);
        text += pair;
    }
    return text;
}

void print_header(const byte_vector& image, uint32_t section_count) {
    const uint32_t magic = le32_at(image, IMAGE_MAGIC_OFFSET);
    // Any magic other than IMAGE_MAGIC_V2 is reported as format 1.
    std::printf("Format version: %d\n", magic == IMAGE_MAGIC_V2 ? 2 : 1);
    std::printf("Product ID: 0x%04X\n", le32_at(image, IMAGE_PRODUCT_ID_OFFSET));
    std::printf("Section count: %" PRIu32 "\n", section_count);
}

void print_entry(const byte_vector& image, size_t index, const image_section_entry& entry) {
    std::printf("  %-5zu 0x%08" PRIX32 "  %10" PRIu32 "  %s  ", index, entry.offset, entry.size,
                hex(entry.md5, IMAGE_DIGEST_SIZE).c_str());
    // Checked by subtraction, so offset + size cannot wrap: the offset is first checked against
    // the file size, and the remaining bytes must cover the section.
    const bool inside = entry.offset <= image.size() && image.size() - entry.offset >= entry.size;
    if (!inside) {
        std::printf("outside the file\n");
        return;
    }
    const uint8_t* bytes = image.data() + entry.offset;
    uint8_t digest[MD5_DIGEST_BYTES];
    // The digest is recomputed from the file and compared with the stored one.
    md5_digest(bytes, entry.size, digest);
    std::printf("%s", std::memcmp(digest, entry.md5, IMAGE_DIGEST_SIZE) == 0 ? "ok" : "MISMATCH");
    // Only section 0 is searched for a version record, the section create appends it to.
    if (index == 0) {
        if (std::optional<sim_firmware_version> v = sim_find_version_record(bytes, entry.size)) {
            std::printf("  firmware %s", sim_format_version(*v).c_str());
        }
    }
    std::printf("\n");
}

void print_table(const byte_vector& image, uint32_t section_count) {
    // The header's section count may claim more entries than the file holds, so only min(count,
    // entries present) are decoded. run_inspect has already ensured the file holds at least the
    // header.
    const uint64_t present = (image.size() - IMAGE_HEADER_SIZE) / IMAGE_ENTRY_SIZE;
    const uint64_t shown = section_count < present ? section_count : present;
    std::printf("Sections:\n  %-5s %-10s  %10s  %-32s  %s\n", "Index", "Offset", "Size", "MD5",
                "Digest");
    for (uint64_t i = 0; i < shown; ++i) {
        const size_t at = IMAGE_HEADER_SIZE + i * IMAGE_ENTRY_SIZE;
        print_entry(image, i, image_decode_entry(image.data() + at));
    }
    if (shown < section_count) {
        std::printf("  (the file ends after %" PRIu64 " of %" PRIu32 " entries)\n", shown,
                    section_count);
    }
}

// The device link's own check of the file decides validity.
int print_verdict(const std::string& path) {
    // image_get_product_id opens the path itself, so a verdict is given even when read_file
    // failed. A non-negative result is the product ID; a negative one is an error code.
    const firmware_source source{path.c_str(), nullptr, 0};
    const int32_t result = image_get_product_id(&source);
    if (result >= 0) {
        std::printf("Verdict: valid, product ID 0x%04X\n", static_cast<unsigned>(result));
        return kExitOk;
    }
    std::printf("Verdict: %d %s\n", result, device_error_text(result));
    return kExitFailure;
}

int run_inspect(const QCommandLineParser& parser) {
    if (parser.positionalArguments().size() != 1) {
        return usage_error("inspect takes exactly one file name");
    }
    const std::string path = QFile::encodeName(parser.positionalArguments().first()).toStdString();
    std::string error;
    std::optional<byte_vector> image = read_file(path, error);
    // An unreadable file still gets the verdict line and its exit code.
    if (!image) {
        std::printf("File: %s (cannot be read: %s)\n", path.c_str(), error.c_str());
        return print_verdict(path);
    }
    std::printf("File: %s (%zu bytes)\n", path.c_str(), image->size());
    if (image->size() < IMAGE_HEADER_SIZE) {
        std::printf("Header: truncated, %zu of %zu bytes\n", image->size(), IMAGE_HEADER_SIZE);
        return print_verdict(path);
    }
    // The section count is read only after the header size check above.
    const uint32_t section_count = le32_at(*image, IMAGE_SECTION_COUNT_OFFSET);
    print_header(*image, section_count);
    print_table(*image, section_count);
    return print_verdict(path);
}

QList<QCommandLineOption> create_options_list() {
    return {
        {QStringLiteral("format"), QString(), QStringLiteral("1|2")},
        {QStringLiteral("product"), QString(), QStringLiteral("0xPPPP")},
        {QStringLiteral("section"), QString(), QStringLiteral("FILE")},
        {QStringLiteral("section-fill"), QString(), QStringLiteral("SIZE")},
        {QStringLiteral("firmware-version"), QString(), QStringLiteral("VERSION")},
    };
}

std::string parse_problem(const QCommandLineParser& parser) {
    return commandLineProblem(parser).toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const HelpAndVersion standard;

    // The command word first, then the command's own arguments and options.
    QCommandLineParser global;
    // The global parser treats everything from the command word on as positional, so create's
    // options do not fail this first pass.
    global.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    global.addOptions(standard.options());
    const bool global_parsed = global.parse(arguments);
    QCommandLineParser parser;
    parser.addOptions(standard.options());
    const QStringList words = global.positionalArguments();
    const QString command = words.value(0);
    if (command == QLatin1String("create")) parser.addOptions(create_options_list());
    // The second parser sees the program name plus the words after the command. Create's options
    // are registered only for create, so inspect with --section is a parse error.
    const bool parsed = parser.parse(QStringList{arguments.value(0)} + words.mid(1));
    // Help and version are answered before any parse error or command check.
    if (const auto answer =
            standard.answer({&global, &parser}, kProgram, QString::fromLatin1(kUsage))) {
        std::fputs(answer->toUtf8().constData(), stdout);
        return kExitOk;
    }
    if (!global_parsed) return usage_error(parse_problem(global));
    if (words.isEmpty()) return usage_error("a command is needed: create or inspect");
    if (command != QLatin1String("create") && command != QLatin1String("inspect")) {
        return usage_error("unknown command '" + command.toStdString() + "'");
    }
    // The command word is validated before the second parser's errors are reported.
    if (!parsed) return usage_error(parse_problem(parser));
    return command == QLatin1String("create") ? run_create(parser) : run_inspect(parser);
}
