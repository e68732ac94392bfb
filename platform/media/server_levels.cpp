#include "media/server_levels.h"

#include <pulse/sample.h>

#include <algorithm>
#include <cmath>

namespace {

// PipeWire's resampler takes ratios up to 10, PulseAudio rates up to its
// PA_RATE_MAX: 8 keeps within both for every file rate.
const double HIGHEST_FACTOR = 8.0;

} // namespace

pa_cvolume ServerVolumeOf(ChannelGains gains)
{
    pa_cvolume volume;
    pa_cvolume_init(&volume);
    volume.channels = 2;
    volume.values[0] = pa_sw_volume_from_linear(gains.left);
    volume.values[1] = pa_sw_volume_from_linear(gains.right);
    return volume;
}

uint32_t ServerRateOf(uint32_t fileRate, double factor)
{
    double rate = std::round(fileRate * std::min(factor, HIGHEST_FACTOR));
    return (uint32_t)std::clamp(rate, 1.0, (double)PA_RATE_MAX);
}
