// Display adapter names, the monochrome rule, the colour scheme and the date line.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolkit/widgets.hpp"

struct Shell;

struct ColourScheme {
  std::uint8_t HighlightAttr = 79;
  std::uint8_t PromptAttr = 27;
  PickColours ItemListColours{7, 15, 79, 79, 14, 112};
  PickColours LinkListColours{7, 15, 79, 79, 7, 112};
};

std::string AdapterName(const Shell& shell);
bool IsMonochrome(const Shell& shell);
void ChooseColourScheme(Shell& shell);
std::string DateLine(const Shell& shell);
