// The level bars' positions in the words a screen reader speaks for them on
// Linux, where the platform reads a bar's value but cannot know what it means.
#ifndef SOLVANE_LEVEL_WORDS_H
#define SOLVANE_LEVEL_WORDS_H

#include <string>

// A volume bar's level in decibels ("-12 dB"); a balance bar's as the side it
// turns down and by how much ("right -30 dB"), or "centre". Empty for any
// other control: its number is all there is to say.
std::string LevelWords(int id, int position);

#endif
