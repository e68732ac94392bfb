// What a track's server stream is asked to play at: its two channels'
// volumes and its sample rate, as the sound server applies them while it
// mixes.
#ifndef SOLVANE_MEDIA_SERVER_LEVELS_H
#define SOLVANE_MEDIA_SERVER_LEVELS_H

#include <pulse/volume.h>

#include <cstdint>

#include "media/channel_gains.h"

// The stream's volume for a track's gains: left and right, a linear gain of
// 1.0 the server's 100 %, 0 its silence.
pa_cvolume ServerVolumeOf(ChannelGains gains);

// The rate the stream's samples are played at, for a file's own rate and a
// rate factor: the server resamples from it, so the pitch follows. Within
// what both servers accept (PulseAudio's highest rate, PipeWire's ratio of
// at most 8 here); a factor beyond plays at that limit.
uint32_t ServerRateOf(uint32_t fileRate, double factor);

#endif
