// What a track's levels and rate become on a sound server's stream.
#include <gtest/gtest.h>

#include <cmath>

#include "media/channel_gains.h"
#include "media/server_levels.h"

namespace {

double DecibelsOf(pa_volume_t volume)
{
    return volume == PA_VOLUME_MUTED ? -INFINITY : pa_sw_volume_to_dB(volume);
}

TEST(ServerLevels, ChannelVolumesFollowTheBarsInDecibels)
{
    // volume and balance in hundredths of a decibel, as the panel sets them;
    // each channel's level on the server in decibels.
    const struct {
        long volume, balance;
        double left, right;
    } cases[] = {
        {0, 0, 0, 0},
        {-600, 0, -6, -6}, // a bar step
        {-3000, 0, -30, -30},
        {0, 600, -6, 0},   // balance to the right: the left channel attenuated
        {0, -1200, 0, -12},
        {-600, 600, -12, -6},
        {0, 10000, -INFINITY, 0}, // the balance's ends silence a channel
        {0, -10000, 0, -INFINITY},
        {-10000, 0, -INFINITY, -INFINITY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " balance " << c.balance);
        pa_cvolume volume = ServerVolumeOf(GainsOf(c.volume, c.balance));
        ASSERT_EQ(volume.channels, 2);
        ASSERT_TRUE(pa_cvolume_valid(&volume));
        double left = DecibelsOf(volume.values[0]), right = DecibelsOf(volume.values[1]);
        if (std::isinf(c.left))
            EXPECT_EQ(volume.values[0], PA_VOLUME_MUTED);
        else
            EXPECT_NEAR(left, c.left, 0.01);
        if (std::isinf(c.right))
            EXPECT_EQ(volume.values[1], PA_VOLUME_MUTED);
        else
            EXPECT_NEAR(right, c.right, 0.01);
    }
}

TEST(ServerLevels, RatesAreTheFileRateTimesTheFactorWithinWhatServersTake)
{
    const double semitone = std::pow(2.0, 1.0 / 12);
    const struct {
        uint32_t fileRate;
        double factor;
        uint32_t expected;
    } cases[] = {
        {44100, 1.0, 44100},
        {44100, semitone, 46722},
        {44100, 1 / semitone, 41625},
        {48000, 2.0, 96000},
        {44100, 0.5, 22050},
        {8000, 1.0 / 32, 250},
        {44100, 8.0, 352800},
        {44100, 32.0, 352800},  // beyond what servers take: their limit
        {96000, 8.0, PA_RATE_MAX},
        {8, 1.0 / 32, 1},       // never a rate of zero
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileRate << " Hz at " << c.factor);
        EXPECT_EQ(ServerRateOf(c.fileRate, c.factor), c.expected);
    }
}

} // namespace
