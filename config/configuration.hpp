// The configuration in force: ZELMMENU.CFG read at start-up (the defaults
// when there is none), and the editor that changes and saves it, from the
// main menu or inside a run.
#pragma once

struct Shell;

void LoadConfiguration(Shell& shell);
void ConfigurationEditor(Shell& shell);
void ChangeConfiguration(Shell& shell);
