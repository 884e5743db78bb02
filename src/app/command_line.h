#pragma once
// The window program's command line, answered before the toolkit starts, so
// that --help and --version need no display.

#include <optional>

// The exit status when the command line has been answered (help, version,
// or a usage message for an argument the program does not take); nothing
// when the window should open. The toolkit's own options pass through.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv);
