#include "media/channel_gains.h"

#include <cmath>
#include <cstdlib>

namespace {

// Gain for hundredths of a decibel; -10000 and below is silence.
double GainOf(long hundredthsDb)
{
    return hundredthsDb <= -10000 ? 0.0 : std::pow(10.0, hundredthsDb / 2000.0);
}

} // namespace

ChannelGains GainsOf(long volume, long balance)
{
    double gain = GainOf(volume), away = GainOf(-std::labs(balance));
    return {(float)(balance > 0 ? gain * away : gain), (float)(balance < 0 ? gain * away : gain)};
}
