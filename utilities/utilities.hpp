// The main menu's utilities: the DOS window, the screen blanker, and the
// launchers of the help viewer and the filer.
#pragma once

struct Shell;

void DosWindow(Shell& shell);
void ScreenBlanker(Shell& shell);
void HelpViewerLaunch(Shell& shell);
void FilerLaunch(Shell& shell);
