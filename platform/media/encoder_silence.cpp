#include "media/encoder_silence.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// An MP3 decoder's output lags its input by this many frames (LAME's
// technical notes; what players add to the tag's delay).
const uint64_t DECODER_DELAY = 529;

uint32_t BigEndian(const unsigned char *p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; i++)
        value = value << 8 | p[i];
    return value;
}

} // namespace

// The tag's size is stored in 7-bit bytes, without its header and footer.
size_t Id3v2Size(const unsigned char (&header)[10])
{
    if (std::memcmp(header, "ID3", 3) != 0)
        return 0;
    size_t body = (size_t)(header[6] & 0x7F) << 21 | (header[7] & 0x7F) << 14 | (header[8] & 0x7F) << 7 | (header[9] & 0x7F);
    return 10 + body + ((header[5] & 0x10) != 0 ? 10 : 0);
}

std::optional<EncoderSilence> Mp3EncoderSilence(const unsigned char *bytes, size_t size)
{
    if (size < 4)
        return std::nullopt;
    const unsigned char *header = bytes; // the frame's 4-byte header
    int version = header[1] >> 3 & 3; // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
    int layer = header[1] >> 1 & 3;   // 1: layer III
    if (header[0] != 0xFF || (header[1] & 0xE0) != 0xE0 || version == 1 || layer != 1)
        return std::nullopt;
    bool mono = (header[3] >> 6) == 3;
    size_t sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    uint64_t framesPerMp3Frame = version == 3 ? 1152 : 576;

    // The Xing header: its name, which fields follow, then LAME's tag.
    size_t at = 4 + sideInfo;
    if (at + 8 > size || (std::memcmp(bytes + at, "Xing", 4) != 0 && std::memcmp(bytes + at, "Info", 4) != 0))
        return std::nullopt;
    uint32_t fields = BigEndian(bytes + at + 4, 4);
    at += 8;
    if ((fields & 1) == 0 || at + 4 > size)
        return std::nullopt; // no frame count: the sound's length is unknown
    uint64_t mp3Frames = BigEndian(bytes + at, 4);
    at += 4;
    at += (fields & 2) != 0 ? 4 : 0;   // the byte count
    at += (fields & 4) != 0 ? 100 : 0; // the seek table
    at += (fields & 8) != 0 ? 4 : 0;   // the quality
    // LAME's tag: the encoder's name and version in 9 characters, ..., then
    // at 21 the delay and the padding, 12 bits each.
    if (at + 24 > size)
        return std::nullopt;
    for (int i = 0; i < 4; i++) {
        if (!std::isalnum(bytes[at + i]))
            return std::nullopt; // no tag after the Xing header
    }
    std::string encoder(reinterpret_cast<const char *>(bytes + at), 9);
    const unsigned char *lengths = bytes + at + 21;
    uint64_t delay = lengths[0] << 4 | lengths[1] >> 4;
    uint64_t padding = (lengths[1] & 0x0F) << 8 | lengths[2];
    uint64_t decoded = mp3Frames * framesPerMp3Frame;
    if (delay + padding >= decoded)
        return std::nullopt;
    return EncoderSilence{delay + DECODER_DELAY, decoded - delay - padding, encoder};
}

std::optional<EncoderSilence> SilenceLeftIn(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char header[10];
    if (!file.read(reinterpret_cast<char *>(header), sizeof header))
        return std::nullopt;
    std::vector<unsigned char> frame(4096);
    file.seekg((std::streamoff)Id3v2Size(header));
    file.read(reinterpret_cast<char *>(frame.data()), (std::streamsize)frame.size());
    std::optional<EncoderSilence> silence = Mp3EncoderSilence(frame.data(), (size_t)file.gcount());
    if (silence && silence->encoder.rfind("LAME", 0) == 0)
        return std::nullopt;
    return silence;
}
