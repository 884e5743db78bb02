#pragma once

#include "platform/ui/dialog.h"

class CVexmoraApp : public CWinApp {
public:
    // Runs the main window modally; FALSE ends the program when it closes.
    BOOL InitInstance() override;
};
