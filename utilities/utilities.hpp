#pragma once

struct Shell;

void DosWindow(Shell& shell);
void ScreenBlanker(Shell& shell);
void HelpViewerLaunch(Shell& shell);
void FilerLaunch(Shell& shell);
