#include "app/vexmora_app.h"

// The one application object.
CVexmoraApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
