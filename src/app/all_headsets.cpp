/*
 * Runs one command on every connected headset at once by starting this same program once per
 * headset, then gathers the results. runOnAllHeadsets picks the headsets. Bench starts a QProcess
 * for each one, with --device and an environment variable naming a result file. It turns each
 * child's merged output into progress and error lines, and it quits the event loop once no child
 * is running. A child started with that variable set writes its CliRecord to the file through
 * writeCliRecord, and the parent reads the file back after the child ends to print a table or
 * JSON. Stop signals reach the parent through StopSignals and are passed on to the unfinished
 * children.
 */
#include "app/all_headsets.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/cli_exit_codes.h"
#include "app/connected_headsets.h"
#include "app/stop_signals.h"
#include "firmware/visible_text.h"

namespace {

// Set only in a child's environment, where its value is the path of the JSON file the child writes
// its record to; a process without it runs on its own.
constexpr char kRecordVariable[] = "HALVIK_CLI_RECORD";
// A progress line on a terminal is cut to this many characters, so that it never wraps.
constexpr qsizetype kLineWidth = 100;

// State of one child process. Bench reaches children by index through a reference to the vector,
// so the vector must keep its size while the processes run.
struct Child {
    ConnectedHeadset headset;
    QString label;  // "serial VH0001"
    std::unique_ptr<QProcess> process;
    // headset-N.json inside the run's temporary folder, with N counting from 1 in the order of the
    // list.
    QString recordPath;
    QByteArray pending;  // output after the last complete line
    QString lastLine;    // the newest non-empty line, complete or not
    QString errorLine;   // the newest line starting with "Error"
    // Set once, by Bench::finish; until then the child counts in running().
    bool finished = false;
    // The default counts a child that never reported as failed.
    int exitCode = kExitFailed;
    // Read from recordPath when the child ends; the fields are empty when the file is missing or
    // cannot be opened.
    CliRecord record;
};

// What the child is told its headset by: what stays the same across its restarts.
QString selector(const ConnectedHeadset& headset) {
    // The serial comes first; with no serial the port path is used, and the node only when both
    // are empty.
    if (!headset.serial.isEmpty()) return headset.serial;
    if (!headset.port.isEmpty()) return headset.port;
    return headset.node;
}

CliRecord readRecord(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives an empty record, which the table then shows as dashes.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    return {o.value(QStringLiteral("before")).toString(),
            o.value(QStringLiteral("after")).toString(),
            o.value(QStringLiteral("error")).toString()};
}

bool stoppedBySignal(int exitCode) {
    // Follows the shell's 128 + signal convention; for example, a child exiting with 130 after
    // SIGINT counts as stopped rather than failed.
    return exitCode > 128;
}

QString resultOf(const Child& child) {
    if (child.exitCode == kExitOk) return QStringLiteral("verified");
    if (stoppedBySignal(child.exitCode)) return QStringLiteral("stopped");
    return QStringLiteral("failed");
}

QString errorOf(const Child& child) {
    if (child.exitCode == kExitOk) return {};
    // The child's own record is preferred over anything taken from its output.
    if (!child.record.error.isEmpty()) return child.record.error;
    // Falls back to the newest line starting with Error, else the newest line of any kind; for
    // example, "Error: no reply" becomes "no reply".
    QString line = child.errorLine.isEmpty() ? child.lastLine : child.errorLine;
    if (line.startsWith(QStringLiteral("Error: "))) line = line.mid(7);
    return line;
}

class Bench {
  public:
    // Progress is redrawn in place only when standard output is a terminal and no JSON is asked
    // for; otherwise each line is printed as it arrives.
    Bench(std::vector<Child>& children, bool json)
        : children_(children), json_(json), terminal_(!json && ::isatty(STDOUT_FILENO) == 1) {}

    void start(const AllHeadsetsRun& run, const QString& recordDir, QEventLoop& loop) {
        // One line per child is printed first, so that redraw can move the cursor up over exactly
        // that many lines.
        if (terminal_) {
            for (const Child& child : children_)
                std::printf("%s\n", lineOf(child).toUtf8().constData());
            std::fflush(stdout);
        }
        for (size_t i = 0; i < children_.size(); ++i) {
            Child& child = children_[i];
            child.recordPath = recordDir + QStringLiteral("/headset-%1.json").arg(i + 1);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QLatin1String(kRecordVariable), child.recordPath);
            child.process = std::make_unique<QProcess>();
            child.process->setProcessEnvironment(environment);
            child.process->setProcessChannelMode(QProcess::MergedChannels);
            // Each handler captures the child's index, not a reference, and reaches the child
            // through children_ when it fires.
            QObject::connect(child.process.get(), &QProcess::readyRead, [this, i] { read(i); });
            QObject::connect(child.process.get(), &QProcess::finished,
                             [this, i, &loop](int code, QProcess::ExitStatus status) {
                                 // A crashed child gets kExitFailed, whatever code Qt reports for
                                 // it.
                                 finish(i, status == QProcess::NormalExit ? code : kExitFailed);
                                 // The event loop ends when the last child finishes.
                                 if (running() == 0) loop.quit();
                             });
            QObject::connect(child.process.get(), &QProcess::errorOccurred,
                             [this, i, &loop](QProcess::ProcessError error) {
                                 // Only a failed start is handled here; every other error is left
                                 // to the finished handler.
                                 if (error != QProcess::FailedToStart) return;
                                 finish(i, kExitFailed);
                                 if (running() == 0) loop.quit();
                             });
            // The child is this same program, given the global arguments, then --device with the
            // selector, then the command and its arguments.
            child.process->start(
                QCoreApplication::applicationFilePath(),
                run.globalArguments +
                    QStringList{QStringLiteral("--device"), selector(child.headset)} +
                    run.commandArguments);
        }
    }

    // Passes the signal on: each child lets its running device call finish, as on its own.
    void forward(int signal) {
        // Kept so that runOnAllHeadsets can exit with 128 + this number.
        signal_ = signal;
        for (const Child& child : children_) {
            // processId() is 0 for a process that is not running, so children that have finished
            // or never started get no signal.
            if (!child.finished && child.process->processId() > 0) {
                ::kill(static_cast<pid_t>(child.process->processId()), signal);
            }
        }
    }

    int running() const {
        return static_cast<int>(std::count_if(children_.begin(), children_.end(),
                                              [](const Child& c) { return !c.finished; }));
    }
    int signal() const { return signal_; }

  private:
    // Labels are padded to the longest label so that the columns line up; the whole line is then
    // cut to kLineWidth and passed through visibleText.
    QString lineOf(const Child& child) const {
        qsizetype width = 0;
        for (const Child& c : children_)
            width = std::max(width, c.label.size());
        QString line = child.label.leftJustified(width) + QStringLiteral("  ") +
                       child.headset.modelName + QStringLiteral("  ") +
                       (child.finished             ? resultOf(child)
                        : child.lastLine.isEmpty() ? QStringLiteral("starting")
                                                   : child.lastLine);
        return visibleText(line.left(kLineWidth));
    }

    // Appends new output and hands each complete piece to take. Text left without a line end stays
    // in pending but still updates lastLine, so a partial progress line shows at once.
    void read(size_t i) {
        Child& child = children_[i];
        child.pending += child.process->readAll();
        // A progress line on a terminal is redrawn in place; its backspaces end a piece too.
        child.pending.replace('\r', '\n');
        qsizetype end = 0;
        while ((end = child.pending.indexOf('\n')) >= 0) {
            take(child, QString::fromUtf8(child.pending.left(end)));
            child.pending.remove(0, end + 1);
        }
        if (!child.pending.trimmed().isEmpty()) {
            child.lastLine = QString::fromUtf8(child.pending).trimmed();
        }
        redraw();
    }

    // Blank pieces are dropped. errorLine keeps the untrimmed text, and lastLine keeps the trimmed
    // text.
    void take(Child& child, const QString& line) {
        if (line.trimmed().isEmpty()) return;
        child.lastLine = line.trimmed();
        if (line.startsWith(QStringLiteral("Error"))) child.errorLine = line;
        // On a terminal the text shows only through the child's line in redraw.
        if (terminal_) return;
        // Plain lines, each named by its headset, on standard output, or beside the JSON on
        // standard error.
        std::fprintf(json_ ? stderr : stdout, "[%s] %s\n", child.label.toUtf8().constData(),
                     visibleText(line).toUtf8().constData());
        std::fflush(json_ ? stderr : stdout);
    }

    // Guarded against a second call, since both finished and errorOccurred can end a child. It
    // drains the remaining output, handing a last line without a newline to take, before it marks
    // the child finished and reads its record.
    void finish(size_t i, int exitCode) {
        Child& child = children_[i];
        if (child.finished) return;
        read(i);
        if (!child.pending.isEmpty()) take(child, QString::fromUtf8(child.pending));
        child.pending.clear();
        child.finished = true;
        child.exitCode = exitCode;
        child.record = readRecord(child.recordPath);
        redraw();
    }

    void redraw() {
        if (!terminal_) return;
        // The ANSI cursor-up sequence goes back by the number of children, to the first line start
        // printed; each line is then cleared and rewritten.
        std::printf("\x1b[%zuA", children_.size());
        for (const Child& child : children_)
            std::printf("\r\x1b[K%s\n", lineOf(child).toUtf8().constData());
        std::fflush(stdout);
    }

    std::vector<Child>& children_;
    const bool json_;
    const bool terminal_;
    int signal_ = 0;
};

QString orDash(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// Every column but the last is padded to its widest cell plus two spaces; for example, column
// widths 14, 18 and 8 pad their cells to 16, 20 and 10.
void printTable(const std::vector<Child>& children) {
    const QStringList header = {QStringLiteral("Headset"), QStringLiteral("Product"),
                                QStringLiteral("Before"), QStringLiteral("After"),
                                QStringLiteral("Result")};
    std::vector<QStringList> rows{header};
    for (const Child& child : children) {
        const QString error = errorOf(child);
        rows.push_back(
            {child.label,
             QString::asprintf("0x%04X ", child.headset.productId) + child.headset.modelName,
             orDash(child.record.before), orDash(child.record.after),
             error.isEmpty() ? resultOf(child) : resultOf(child) + QStringLiteral(": ") + error});
    }
    std::vector<qsizetype> widths(header.size(), 0);
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[static_cast<size_t>(c)] =
                std::max(widths[static_cast<size_t>(c)], row[c].size());
    }
    std::printf("\n");
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c) {
            line += c + 1 < row.size() ? row[c].leftJustified(widths[static_cast<size_t>(c)] + 2)
                                       : row[c];
        }
        std::printf("%s\n", visibleText(line).toUtf8().constData());
    }
}

// Also called with an empty list, so --json prints a headsets array even when no headset matched.
QByteArray recordsJson(const std::vector<Child>& children) {
    QJsonArray list;
    for (const Child& child : children) {
        list.append(QJsonObject{
            {"node", child.headset.node},
            {"serial", child.headset.serial},
            {"port", child.headset.port},
            {"productId", QString::asprintf("0x%04X", child.headset.productId)},
            {"modelName", child.headset.modelName},
            {"versionBefore", child.record.before},
            {"versionAfter", child.record.after},
            {"result", resultOf(child)},
            {"error", errorOf(child)},
        });
    }
    return QJsonDocument(QJsonObject{{"headsets", list}}).toJson(QJsonDocument::Indented);
}

}  // namespace

// One record per process, created on first use.
CliRecord& cliRecord() {
    static CliRecord record;
    return record;
}

void writeCliRecord(int exitCode) {
    const QString path = qEnvironmentVariable(kRecordVariable);
    // Without the variable the process runs on its own and writes nothing. The exit code is
    // written too, but the parent takes it from the process itself.
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    const CliRecord& record = cliRecord();
    file.write(QJsonDocument(QJsonObject{{"before", record.before},
                                         {"after", record.after},
                                         {"error", record.error},
                                         {"exitCode", exitCode}})
                   .toJson(QJsonDocument::Compact));
}

int runOnAllHeadsets(const AllHeadsetsRun& run) {
    std::vector<Child> children;
    for (const ConnectedHeadset& headset : connectedHeadsets()) {
        // When a product is set, other headsets are skipped with a note; under --json the note
        // goes to standard error, so that standard output stays JSON.
        if (run.product && headset.productId != *run.product) {
            std::fprintf(run.json ? stderr : stdout,
                         "Left alone, not of the image's product: %s (0x%04X %s)\n",
                         identityText(headset).toUtf8().constData(), headset.productId,
                         headset.modelName.toUtf8().constData());
            continue;
        }
        Child child;
        child.headset = headset;
        child.label = identityText(headset);
        children.push_back(std::move(child));
    }
    if (children.empty()) {
        // Without a product the format has no conversion, and the trailing 0 is unused.
        std::fprintf(
            stderr,
            run.product ? "No headset of product 0x%04X connected.\n" : "No headset connected.\n",
            run.product.value_or(0));
        if (run.json) std::fputs(recordsJson(children).constData(), stdout);
        return kExitFailed;
    }
    // The folder and its files live until records goes out of scope, after the table has been
    // printed.
    const QTemporaryDir records;
    if (!records.isValid()) {
        std::fprintf(stderr, "Error: cannot make a temporary folder for the headsets' results\n");
        return kExitFailed;
    }
    QEventLoop loop;
    Bench bench(children, run.json);
    // The callback hands every stop signal given to it to Bench::forward, for as long as signals
    // exists.
    const StopSignals signals([&bench](int signal) { bench.forward(signal); });
    bench.start(run, records.path(), loop);
    // A quit before exec has no effect, so the loop runs only while a child is still running;
    // otherwise it could wait forever.
    if (bench.running() > 0) loop.exec();

    if (run.json) {
        std::fputs(recordsJson(children).constData(), stdout);
    } else {
        printTable(children);
    }
    std::fflush(stdout);
    int failed = 0;
    for (const Child& child : children) {
        if (child.exitCode == kExitOk) continue;
        ++failed;
        std::fprintf(stderr, "Error: %s (0x%04X %s): %s\n", child.label.toUtf8().constData(),
                     child.headset.productId, child.headset.modelName.toUtf8().constData(),
                     visibleText(orDash(errorOf(child))).toUtf8().constData());
    }
    // A stop signal takes precedence over the failure count.
    if (bench.signal() != 0) return 128 + bench.signal();
    return failed == 0 ? kExitOk : kExitFailed;
}
