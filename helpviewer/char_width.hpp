// How many cells a character takes on a terminal: 0 for a combining mark
// (drawn over the character before it), 2 for the wide East Asian
// characters and emoji, 1 for the rest.
#pragma once

int CharWidth(char32_t cp);
