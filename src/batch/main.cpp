// tovela-batch: decay-corrects a CSV table of cesium measurements.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "batch/batch.h"
#include "batch/messages.h"
#include "batch/options.h"
#include "platform/system/system.h"

using namespace tovela::batch;

namespace {

void Message(std::string_view text)
{
    std::string line(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

bool WriteAllTo(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The progress line and the closing summary, only for a person watching a
// terminal: never in a log or a pipe.
class Progress {
public:
    explicit Progress(Language language) : m_language(language), m_on(isatty(STDERR_FILENO) == 1) {}

    void Update(int64_t rows, int64_t badRows)
    {
        if (!m_on) return;
        const double now = Seconds();
        if (now < 1.0 || now - m_shown < 0.25) return;
        m_shown = now;
        const std::string text = m_language == Language::Japanese
                                     ? "\rtovela-batch: " + GroupedCount(rows) + " 行 (エラー " + GroupedCount(badRows) + ") …"
                                     : "\rtovela-batch: " + GroupedCount(rows) + " rows (" + GroupedCount(badRows) +
                                           " with errors) …";
        std::fputs(text.c_str(), stderr);
        m_visible = true;
    }
    // Takes the progress line away before any other message.
    void Clear()
    {
        if (m_visible) std::fputs("\r\x1b[K", stderr);
        m_visible = false;
    }
    void Summary(int64_t rows, int64_t badRows)
    {
        Clear();
        if (!m_on) return;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", Seconds());
        Message(m_language == Language::Japanese
                    ? "tovela-batch: " + GroupedCount(rows) + " 行、エラーのある行 " + GroupedCount(badRows) + "、" +
                          seconds + " 秒"
                    : "tovela-batch: " + GroupedCount(rows) + " rows, " + GroupedCount(badRows) + " with errors, " +
                          seconds + " s");
    }

private:
    double Seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }
    Language m_language;
    bool m_on;
    bool m_visible = false;
    double m_shown = 0;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// The temporary output, removed when a signal ends the run: an
// interrupted run leaves nothing behind, as a stopped one does.
char g_temporary[4096];

void RemoveTemporaryAndDie(int signal)
{
    if (g_temporary[0] != '\0') unlink(g_temporary);
    ::signal(signal, SIG_DFL);
    raise(signal);
}

} // namespace

int main(int argc, char** argv)
{
    const Language language = LanguageFromEnvironment();
    const auto say = [&](std::string_view english, std::string_view japanese, const std::string& detail) {
        Message("tovela-batch: " + std::string(Pick(language, english, japanese)) + detail);
    };
    CommandLine line;
    line.options.messages = language;
    std::string error;
    if (!ParseCommandLine(argc, argv, language, &line, &error)) {
        Message("tovela-batch: " + error);
        Message(std::string(Pick(language, "Try 'tovela-batch --help'.", "詳しくは tovela-batch --help を見てください。")));
        return kExitStopped;
    }
    if (line.help) {
        std::fputs(HelpText(language).c_str(), stdout);
        return std::fflush(stdout) == 0 ? kExitOk : kExitStopped;
    }
    if (line.version) {
        std::puts("tovela-batch " TOVELA_BATCH_VERSION);
        return std::fflush(stdout) == 0 ? kExitOk : kExitStopped;
    }
    if (!line.preset.empty() &&
        !ApplyPreset(line.preset, PresetFilePath(), language, &line.options, &error)) {
        Message("tovela-batch: " + error);
        return kExitStopped;
    }
    if (!line.calcDateGiven) {
        tovela::sys::CalendarDate today{};
        if (!tovela::sys::LocalDate(tovela::sys::CurrentTime(), &today)) {
            say("today's date is not known: give --to DATE", "今日の日付が分かりません: --to で指定してください", "");
            return kExitStopped;
        }
        line.options.calcDate = DateFields{today.year, today.month, today.day, 0, 0, 0};
    }

    const bool fromStdin = line.input.empty() || line.input == "-";
    const std::string inputName = fromStdin ? std::string(Pick(language, "standard input", "標準入力")) : line.input;
    const int in = fromStdin ? STDIN_FILENO : open(line.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        say("cannot read ", "読めません: ", inputName + ": " + std::strerror(errno));
        return kExitStopped;
    }
    // Writing over the table being read would lose it: refused before
    // anything is read or written, whatever path or link names it.
    struct stat inStat {}, outStat {};
    if (!line.output.empty() && fstat(in, &inStat) == 0 && stat(line.output.c_str(), &outStat) == 0 &&
        inStat.st_dev == outStat.st_dev && inStat.st_ino == outStat.st_ino) {
        say("the output file is the input: ", "出力ファイルが入力と同じです: ", line.output);
        return kExitStopped;
    }
    // The results go to a temporary file beside the target and take its
    // place only when the table is complete; a stopped run leaves the
    // target as it was.
    tovela::sys::AtomicFileWriter file;
    const auto writeFailure = [&](const std::string& name, int code) {
        say("cannot write ", "書き込めません: ",
            name + ": " + (file.TargetNotRegular() ? std::string(Pick(language, "not a regular file", "通常のファイルではありません"))
                                                   : std::string(std::strerror(code))));
    };
    if (!line.output.empty() && !file.Open(line.output)) {
        writeFailure(line.output, file.Error());
        return kExitStopped;
    }
    if (!line.output.empty() && file.TemporaryPath().size() < sizeof g_temporary) {
        std::memcpy(g_temporary, file.TemporaryPath().c_str(), file.TemporaryPath().size() + 1);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(s, RemoveTemporaryAndDie);
    }

    Progress progress(language);
    int writeErrno = 0;
    BatchSinks sinks;
    sinks.write = [&](std::string_view bytes) {
        if (!line.output.empty()) return file.Write(bytes);
        if (WriteAllTo(STDOUT_FILENO, bytes)) return true;
        writeErrno = errno;
        return false;
    };
    sinks.message = [&](std::string_view text) {
        progress.Clear();
        Message(text);
    };
    sinks.progress = [&](int64_t rows, int64_t badRows) { progress.Update(rows, badRows); };
    const auto source = [in](char* buffer, size_t size) -> long { return static_cast<long>(read(in, buffer, size)); };
    BatchSummary summary = RunBatch(source, line.options, sinks);
    progress.Clear();

    const std::string outputName = line.output.empty() ? std::string(Pick(language, "standard output", "標準出力")) : line.output;
    if (summary.readError != 0) {
        say("cannot read ", "読めません: ", inputName + ": " + std::strerror(summary.readError));
        summary.status = kExitStopped;
    } else if (summary.writeFailed) {
        writeFailure(outputName, line.output.empty() ? writeErrno : file.Error());
        summary.status = kExitStopped;
    } else if (summary.status != kExitStopped && !line.output.empty()) {
        const bool committed = file.Commit();
        g_temporary[0] = '\0';
        if (!committed) {
            writeFailure(outputName, file.Error());
            summary.status = kExitStopped;
        }
    }
    if (summary.status != kExitStopped) progress.Summary(summary.rows, summary.badRows);
    return summary.status;
}
