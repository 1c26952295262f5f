// The options a Linux user types first: a short usage and the version,
// answered on standard output before anything else starts.
#pragma once

#include <string>
#include <vector>

enum class InformationOption { kNone, kHelp, kVersion };

// The first of /?, -h, --help or --version among the parameters.
InformationOption FindInformationOption(const std::vector<std::string>& parameters);
std::string UsageText();
std::string VersionText();
// The text the parameters ask for instead of a run; empty for a run.
std::string InformationText(const std::vector<std::string>& parameters);
