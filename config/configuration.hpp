#pragma once

struct Shell;

// A save writes the record to this file beside the configuration first.
inline constexpr const char* kPendingConfigFile = "ZELMMENU.$$$";

void LoadConfiguration(Shell& shell);
void ConfigurationEditor(Shell& shell);
void ChangeConfiguration(Shell& shell);
