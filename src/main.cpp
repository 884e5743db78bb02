/*
 * Returns a command-line answer when one exists, otherwise runs the windowed application.
 */
#include "app/command_line.h"
#include "app/vexmora_app.h"

// The one application object.
CVexmoraApp theApp;

int main(int argc, char** argv)
{
    if (const std::optional<int> answered = AnswerCommandLine(argc, argv)) return *answered;
    return AfxWinMain(argc, argv);
}
