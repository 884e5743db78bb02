/*
 * Declares the About dialog: a CDialog with only a constructor.
 */
#pragma once

#include "platform/ui/dialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};
