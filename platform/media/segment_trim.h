// A decoded stream cut to the sound its file holds: to the segment the
// demuxer or parser gave (Ogg's and MP4's trimming travels that way, and
// only a sink that clips would apply it), narrowed first by the encoder's
// silence the file declares where GStreamer left it in.
#ifndef SOLVANE_MEDIA_SEGMENT_TRIM_H
#define SOLVANE_MEDIA_SEGMENT_TRIM_H

#include <gst/gst.h>

#include <optional>

#include "media/encoder_silence.h"

// Trims what leaves pad, a decoder's raw audio, from now on.
void TrimToSegment(GstPad *pad, std::optional<EncoderSilence> silence);

#endif
