/*
 * Registers resources, then runs the main dialog modally; m_pMainWnd points at it only meanwhile.
 */
#include "app/vexmora_app.h"

#include "app/vexmora_dlg.h"
#include "res/resource.h"

BOOL CVexmoraApp::InitInstance()
{
    AfxEnableControlContainer();
    RegisterResources();
    CVexmoraDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
