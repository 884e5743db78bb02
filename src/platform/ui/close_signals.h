#pragma once
// SIGTERM (logout, shutdown, kill), SIGHUP (terminal closed) and SIGINT
// (Ctrl+C) close the main window as its close button does, so the entries
// are saved; a second such signal during the close ends the program at once.

// Installs the handlers; call once the QApplication exists. Signals the
// program inherited as ignored (nohup, a background job) stay ignored.
void InstallCloseSignals();
// The signal that closed the program, 0 when none did.
int CloseSignal();
// Ends the program by the signal that closed it, as the sender expects of a
// program it stopped; returns when no signal closed it.
void EndByCloseSignal();
