// tovela-batch: decay-corrects a CSV table of cesium measurements.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "batch/batch.h"
#include "batch/messages.h"
#include "batch/options.h"
#include "platform/system/system.h"

using namespace tovela::batch;

namespace {

bool ReadAll(FILE* f, std::string* bytes)
{
    // A regular file is read in one piece; a pipe in growing ones.
    struct stat st {};
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        bytes->reserve(static_cast<size_t>(st.st_size) + 1);
    }
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes->append(buf, n);
    return !std::ferror(f);
}

void Message(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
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

    std::string input;
    if (line.input.empty() || line.input == "-") {
        if (!ReadAll(stdin, &input)) {
            say("cannot read standard input: ", "標準入力を読めません: ", std::strerror(errno));
            return kExitStopped;
        }
    } else {
        FILE* f = std::fopen(line.input.c_str(), "rb");
        if (f == nullptr || !ReadAll(f, &input)) {
            const std::string reason = std::strerror(errno);
            if (f != nullptr) std::fclose(f);
            say("cannot read ", "読めません: ", line.input + ": " + reason);
            return kExitStopped;
        }
        std::fclose(f);
    }

    // The output file is made only once there is something to write, so a
    // table stopped at its header leaves no file behind.
    FILE* out = line.output.empty() ? stdout : nullptr;
    BatchSinks sinks;
    sinks.write = [&](std::string_view bytes) {
        if (out == nullptr) out = std::fopen(line.output.c_str(), "wb");
        return out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    };
    sinks.message = Message;
    int status = RunBatch(input, line.options, sinks);
    if (out != nullptr) {
        const bool closed = out == stdout ? std::fflush(stdout) == 0 : std::fclose(out) == 0;
        if (!closed && status != kExitStopped) {
            say("cannot write the output", "出力を書き込めません", "");
            status = kExitStopped;
        }
    }
    if (status == kExitStopped && !line.output.empty()) std::remove(line.output.c_str());
    return status;
}
