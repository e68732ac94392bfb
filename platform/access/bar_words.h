// What a bar's position means, in the words a screen reader speaks for its
// value. The program knows its bars and gives the words; without them a
// bar's value is spoken as its number.
#ifndef SOLVANE_ACCESS_BAR_WORDS_H
#define SOLVANE_ACCESS_BAR_WORDS_H

#include <string>

// The words for the bar whose control id is id, at position; empty where the
// number says it all.
using BarWords = std::string (*)(int id, int position);

void SpeakBarsAs(BarWords words);

#endif
