// The silence an encoder added around a compressed file's sound, as the file
// itself declares it: an MP3's first (Info or Xing) frame may carry LAME's
// tag, which LAME writes and FFmpeg's encoder writes in the same layout
// under its own name, giving the delay before the sound and the padding
// after it.
#ifndef SOLVANE_MEDIA_ENCODER_SILENCE_H
#define SOLVANE_MEDIA_ENCODER_SILENCE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// In decoded frames: how many to leave out at the start, and how many of the
// encoded sound follow them; and the encoder's name as the tag gives it.
struct EncoderSilence {
    uint64_t skip;
    uint64_t frames;
    std::string encoder;
};

// The size of the ID3v2 tag a file's first 10 bytes begin, if any: where its
// first MP3 frame starts.
size_t Id3v2Size(const unsigned char (&header)[10]);

// The silence declared by an MP3 frame that begins at bytes.
std::optional<EncoderSilence> Mp3EncoderSilence(const unsigned char *bytes, size_t size);

// The silence the file at path declares that GStreamer leaves in: its MP3
// parser trims by the tag itself only when the tag is signed "LAME".
std::optional<EncoderSilence> SilenceLeftIn(const std::string &path);

#endif
