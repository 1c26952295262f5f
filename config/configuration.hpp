#pragma once

struct Shell;

void LoadConfiguration(Shell& shell);
void ConfigurationEditor(Shell& shell);
void ChangeConfiguration(Shell& shell);
