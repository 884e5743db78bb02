#pragma once
// However a session ends, the entries are saved. SIGTERM (logout, shutdown,
// kill), SIGHUP (terminal or session gone) and SIGINT (Ctrl+C) close the main
// window as its close button does. Further signals during that close skip
// whatever waits for a person, never the taking of the entries and the save;
// only a signal after the save ends the program at once. When the toolkit
// ends the process itself (the display went away: Qt calls exit()), the
// main window's close runs on the way out, once, with its messages on the
// standard error.

// Installs the handlers; call once the QApplication exists. Signals the
// program inherited as ignored (nohup, a background job) stay ignored.
void InstallCloseSignals();
// The main window has run its OnDestroy (its entries are saved, or their
// failure reported): from now on a close signal ends the program at once.
void NoteMainWindowSaved();
// True once the process ends without the window's close (the display went
// away): the save runs inside exit() and must not touch any widget's life.
bool EndingWithoutClose();
// Ends the program by the signal that closed it, as the sender expects of a
// program it stopped; returns when no signal closed it.
void EndByCloseSignal();
