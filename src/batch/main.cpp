// tovela-batch: decay-corrects a CSV table of cesium measurements.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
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
        const std::string text =
            m_language == Language::Japanese
                ? "\rtovela-batch: " + GroupedCount(rows) + " 行 (エラー " + GroupedCount(badRows) + ") …"
                : "\rtovela-batch: " + GroupedCount(rows) + " rows (" + GroupedCount(badRows) + " with errors) …";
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
        Message(m_language == Language::Japanese ? "tovela-batch: " + GroupedCount(rows) + " 行、エラーのある行 " +
                                                       GroupedCount(badRows) + "、" + seconds + " 秒"
                                                 : "tovela-batch: " + GroupedCount(rows) + " rows, " +
                                                       GroupedCount(badRows) + " with errors, " + seconds + " s");
    }

private:
    double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }
    Language m_language;
    bool m_on;
    bool m_visible = false;
    double m_shown = 0;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// The temporary output (its folder and name), removed when a signal ends
// the run: an interrupted run leaves nothing behind, as a stopped one does.
int g_temporaryFolder = -1;
char g_temporary[256];

void RemoveTemporaryAndDie(int signal)
{
    if (g_temporary[0] != '\0') unlinkat(g_temporaryFolder, g_temporary, 0);
    ::signal(signal, SIG_DFL);
    raise(signal);
}

// Each signal whose default ends the run, quit included, removes the
// temporary first. Handlers only for the signals the caller left on: one
// that nohup or a script's background job ignores must not end the run.
void RemoveTemporaryOnSignals(const tovela::sys::AtomicFileWriter& file)
{
    if (file.TemporaryName().size() >= sizeof g_temporary) return;
    g_temporaryFolder = file.TemporaryFolder();
    std::memcpy(g_temporary, file.TemporaryName().c_str(), file.TemporaryName().size() + 1);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) {
        struct sigaction old {};
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        std::signal(s, RemoveTemporaryAndDie);
    }
}

// A closed standard stream would go to the next file opened: the output's
// temporary could become standard error and take the row messages. Each
// closed one is held by /dev/null opened the wrong way round, so that using
// it still fails as a closed stream does ("Bad file descriptor").
bool GuardStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held != fd) return false;
    }
    return true;
}

// Why the output cannot be written, in the messages' language.
std::string WriteFailure(const tovela::sys::AtomicFileWriter& file, int error, Language language)
{
    using Refusal = tovela::sys::AtomicFileWriter::Refusal;
    switch (file.Refused()) {
    case Refusal::NotRegular: return std::string(Pick(language, "not a regular file", "通常のファイルではありません"));
    case Refusal::PlantedFile:
        return std::string(Pick(language, "another user's file in a shared folder is not replaced",
                                "共有フォルダにある他のユーザーのファイルは置き換えません"));
    case Refusal::PlantedLink:
        return std::string(Pick(language, "a link another user put in a shared folder is not followed: ",
                                "共有フォルダに他のユーザーが置いたリンクはたどりません: ")) +
               file.RefusedPath();
    case Refusal::None: break;
    }
    return ReasonText(error, language);
}

// Whether two descriptors are the same regular file: a table written into
// itself would be read back as it grows.
bool SameRegularFile(int a, int b)
{
    struct stat sa {
    }, sb{};
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void Say(Language language, std::string_view english, std::string_view japanese, const std::string& detail)
{
    Message("tovela-batch: " + std::string(Pick(language, english, japanese)) + detail);
}

// Reads the command line and what it leaves to settle (the preset, today);
// an exit status when the program ends here.
std::optional<int> Prepare(int argc, char** argv, Language language, CommandLine* line)
{
    line->options.messages = language;
    std::string error;
    if (!ParseCommandLine(argc, argv, language, line, &error)) {
        Message("tovela-batch: " + error);
        Message(
            std::string(Pick(language, "Try 'tovela-batch --help'.", "詳しくは tovela-batch --help を見てください。")));
        return kExitStopped;
    }
    if (line->help) {
        std::fputs(HelpText(language, OptionHelp(language)).c_str(), stdout);
        return std::fflush(stdout) == 0 ? kExitOk : kExitStopped;
    }
    if (line->version) {
        std::puts("tovela-batch " TOVELA_BATCH_VERSION);
        return std::fflush(stdout) == 0 ? kExitOk : kExitStopped;
    }
    if (!line->preset.empty() && !ApplyPreset(line->preset, PresetFilePath(), language, &line->options, &error)) {
        Message("tovela-batch: " + error);
        return kExitStopped;
    }
    if (!line->calcDateGiven) {
        tovela::sys::CalendarDate today{};
        if (!tovela::sys::LocalDate(tovela::sys::CurrentTime(), &today)) {
            Say(language, "today's date is not known: give --to DATE",
                "今日の日付が分かりません: --to で指定してください", "");
            return kExitStopped;
        }
        line->options.calcDate = DateFields{today.year, today.month, today.day, 0, 0, 0};
    }
    return std::nullopt;
}

// A run's input and output, checked and opened.
struct Streams {
    int in = -1;
    std::string inputName;
    bool toStdout = true;  // else `file`
    tovela::sys::AtomicFileWriter file;
};

bool OpenStreams(const CommandLine& line, Language language, Streams* s)
{
    const bool fromStdin = line.input.empty() || line.input == "-";
    // "-o -" is standard output, as in other tools.
    s->toStdout = line.output.empty() || line.output == "-";
    s->inputName = fromStdin ? std::string(Pick(language, "standard input", "標準入力")) : line.input;
    s->in = fromStdin ? STDIN_FILENO : open(line.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (s->in < 0) {
        Say(language, "cannot read ", "読めません: ", s->inputName + ": " + ReasonText(errno, language));
        return false;
    }
    // Writing over the table being read would lose it: refused before
    // anything is read or written, whatever path or link names it.
    struct stat inStat {
    }, outStat{};
    if (!s->toStdout && fstat(s->in, &inStat) == 0 && stat(line.output.c_str(), &outStat) == 0 &&
        inStat.st_dev == outStat.st_dev && inStat.st_ino == outStat.st_ino) {
        Say(language, "the output file is the input: ", "出力ファイルが入力と同じです: ", line.output);
        return false;
    }
    if (s->toStdout && SameRegularFile(s->in, STDOUT_FILENO)) {
        Say(language, "standard output is the input file: ", "標準出力が入力ファイルと同じです: ", s->inputName);
        return false;
    }
    if (s->toStdout) return true;
    // The results go to a temporary file beside the target and take its
    // place only when the table is complete; a stopped run leaves the
    // target as it was.
    s->file.SpareFromSweep(s->in);
    if (!s->file.Open(line.output)) {
        Say(language, "cannot write ",
            "書き込めません: ", line.output + ": " + WriteFailure(s->file, s->file.Error(), language));
        return false;
    }
    RemoveTemporaryOnSignals(s->file);
    return true;
}

// Streams the table through and puts the output in place.
int Correct(const CommandLine& line, Language language, Streams* s)
{
    const auto writeFailure = [&](const std::string& name, int code) {
        Say(language, "cannot write ", "書き込めません: ", name + ": " + WriteFailure(s->file, code, language));
    };
    Progress progress(language);
    int writeErrno = 0;
    BatchSinks sinks;
    sinks.write = [&](std::string_view bytes) {
        if (!s->toStdout) return s->file.Write(bytes);
        if (tovela::sys::WriteAll(STDOUT_FILENO, bytes)) return true;
        writeErrno = errno;
        return false;
    };
    sinks.message = [&](std::string_view text) {
        progress.Clear();
        Message(text);
    };
    sinks.progress = [&](int64_t rows, int64_t badRows) { progress.Update(rows, badRows); };
    const int in = s->in;
    const auto source = [in](char* buffer, size_t size) -> long { return static_cast<long>(read(in, buffer, size)); };
    BatchSummary summary = RunBatch(source, line.options, sinks);
    progress.Clear();

    const std::string outputName =
        s->toStdout ? std::string(Pick(language, "standard output", "標準出力")) : line.output;
    if (summary.readError != 0) {
        Say(language, "cannot read ", "読めません: ", s->inputName + ": " + ReasonText(summary.readError, language));
        summary.status = kExitStopped;
    } else if (summary.writeFailed) {
        writeFailure(outputName, s->toStdout ? writeErrno : s->file.Error());
        summary.status = kExitStopped;
    } else if (summary.status != kExitStopped && !s->toStdout) {
        const bool committed = s->file.Commit();
        g_temporary[0] = '\0';
        if (!committed) {
            writeFailure(outputName, s->file.Error());
            summary.status = kExitStopped;
        }
    }
    if (summary.status != kExitStopped) progress.Summary(summary.rows, summary.badRows);
    return summary.status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!GuardStandardStreams()) return kExitStopped;
    const Language language = LanguageFromEnvironment();
    CommandLine line;
    if (const std::optional<int> status = Prepare(argc, argv, language, &line)) return *status;
    Streams streams;
    if (!OpenStreams(line, language, &streams)) return kExitStopped;
    return Correct(line, language, &streams);
}
