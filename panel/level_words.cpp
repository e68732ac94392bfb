#include "panel/level_words.h"

#include "panel/levels.h"
#include "res/resource.h"

namespace {

// Levels are handed to graphs in hundredths of a decibel.
std::string Decibels(LONG hundredths)
{
    return std::to_string(hundredths / 100) + " dB";
}

} // namespace

std::string LevelWords(int id, int position)
{
    if (id >= IDC_VOLUME1 && id <= IDC_VOLUME3)
        return Decibels(VolumeOf(position));
    if (id >= IDC_BALANCE1 && id <= IDC_BALANCE3) {
        // Balance turns one side down: the right towards the left end.
        LONG balance = BalanceOf(position);
        if (balance == 0)
            return "centre";
        return balance < 0 ? "right " + Decibels(balance) : "left " + Decibels(-balance);
    }
    return "";
}
