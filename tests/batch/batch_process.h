#pragma once
// Runs the built tovela-batch as a child process, as a user's shell does:
// standard input from a file, standard output and error into files.

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_folder.h"

struct Child {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `exe` in `folder` with a clean locale and `env` added, with the
// shell's `redirections` of standard input and output; standard error is
// kept apart.
inline Child RunBatchShell(const TempFolder& folder, const std::vector<std::string>& args,
                           const std::string& redirections, const std::vector<std::string>& env, const std::string& exe)
{
    WriteFile(folder / "stdout", "");
    std::string command = "cd '" + folder.Path().string() + "' && env -u LC_ALL -u LC_MESSAGES -u LANG";
    for (const auto& e : env) command += " '" + e + "'";
    command += " '" + exe + "'";
    for (const auto& a : args) command += " '" + a + "'";
    command += " " + redirections + " 2> stderr";
    const int raw = std::system(command.c_str());
    Child c;
    c.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    c.out = ReadFile(folder / "stdout");
    c.err = ReadFile(folder / "stderr");
    return c;
}

// The same, feeding `input` on standard input.
inline Child RunBatchProcess(const TempFolder& folder, const std::vector<std::string>& args, const std::string& input,
                             const std::vector<std::string>& env, const std::string& exe)
{
    WriteFile(folder / "stdin", input);
    return RunBatchShell(folder, args, "< stdin > stdout", env, exe);
}
