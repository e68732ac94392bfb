// A track's volume and balance as gains for its two channels, read as
// DirectShow reads them: hundredths of a decibel.
#ifndef SOLVANE_MEDIA_CHANNEL_GAINS_H
#define SOLVANE_MEDIA_CHANNEL_GAINS_H

struct ChannelGains {
    float left, right;
};

// volume runs from 0 (full) down to -10000 (silence). balance runs from
// -10000 (right silent) to 10000 (left silent): the channel away from the
// balance's side is attenuated by |balance| hundredths of a decibel.
ChannelGains GainsOf(long volume, long balance);

#endif
