/*
 * Builds the damaged-file corpus: a WAV tone, files encoded by GStreamer pipelines from a test
 * tone, an MP3 with an ID3 tag put in front, and a MIDI file, then copies of each with their bytes
 * changed in five ways. One mt19937 drives every choice, and Damage is called in a fixed order of
 * source, kind and copy, so a seed gives the same bytes each run; reordering the sources or the
 * kinds changes every later file.
 */
#include "damaged_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>

#include "sound_files.h"

namespace {

using Bytes = std::string;

Bytes Read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// An ID3v2.3 tag with a title, as taggers put before MP3 audio.
Bytes Id3Tag()
{
    // The leading zero is ID3's text encoding byte, for ISO-8859-1, so the frame's content is 8
    // bytes.
    const Bytes title = std::string("\0Damaged", 8);
    Bytes frame = "TIT2";
    // The v2.3 frame size is a plain big-endian 32-bit count of the content, here 0,0,0,8, then
    // two zero flag bytes.
    for (int shift : {24, 16, 8, 0})
        frame += (char)(title.size() >> shift);
    frame += std::string("\0\0", 2) + title;
    Bytes tag = std::string("ID3\3\0\0", 6);
    // Version 3.0 and no flags, then the size in four bytes of seven bits each; the frame is
    // 4+4+2+8 = 18 bytes, so the bytes are 0,0,0,18.
    for (int shift : {21, 14, 7, 0}) // a sync-safe size
        tag += (char)(frame.size() >> shift & 0x7F);
    return tag + frame;
}

// The valid files, each a tenth of a second or so: by format, its path,
// whose name ends in the format's usual extension.
std::vector<std::pair<std::string, std::string>> WriteSources(const std::string &folder)
{
    const std::string tone = "audiotestsrc num-buffers=5 ! audio/x-raw,rate=44100,channels=2 ! audioconvert ! ";
    const struct {
        const char *format, *name, *encoder;
    } encoded[] = {
        {"wav-float", "float.wav", "audio/x-raw,format=F32LE ! wavenc"},
        {"flac", "flac.flac", "flacenc"},
        {"ogg", "vorbis.ogg", "vorbisenc ! oggmux"},
        {"mp3", "mp3.mp3", "lamemp3enc"},
        {"aiff", "aiff.aiff", "aiffmux"},
        {"wma", "wma.wma", "avenc_wmav2 ! asfmux"},
    };
    std::vector<std::pair<std::string, std::string>> sources = {{"wav", folder + "/pcm.wav"}};
    WriteTone(sources[0].second, 440, 0.1, 0.5);
    for (const auto &source : encoded) {
        std::string path = folder + "/" + source.name;
        // EXPECT rather than ASSERT, so one missing encoder still leaves the other formats written
        // and listed.
        EXPECT_TRUE(RunPipeline(tone + source.encoder + " ! filesink location=" + path)) << source.format;
        sources.emplace_back(source.format, path);
    }
    // The tagged copy is mp3.mp3's bytes with the tag put in front, so it needs that file written
    // first.
    std::ofstream(folder + "/id3.mp3", std::ios::binary) << Id3Tag() << Read(folder + "/mp3.mp3");
    sources.emplace_back("mp3-id3", folder + "/id3.mp3");
    WriteMidi(folder + "/midi.mid");
    sources.emplace_back("midi", folder + "/midi.mid");
    return sources;
}

// Where the formats keep their headers and sizes.
const size_t HEADER = 128;

Bytes Damage(Bytes bytes, const std::string &kind, std::mt19937 &random)
{
    // A uniform index in [0, n), and 0 for n = 0, so an empty range never asks the distribution
    // for [0, -1].
    auto below = [&random](size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    size_t header = std::min(bytes.size(), HEADER);
    if (kind == "header") {
        // Changes 1 to 4 bytes, each within the first 128 bytes (or the whole file if shorter), to
        // a random value; a byte may be hit twice.
        for (size_t n = 1 + below(4); n > 0; n--)
            bytes[below(header)] = (char)below(256);
    } else if (kind == "cut") {
        // Half the cuts fall in the header, where parsers read sizes.
        bytes.resize(1 + below(random() % 2 ? header : bytes.size() - 1));
    } else if (kind == "inserted") {
        Bytes run(1 + below(64), '\0');
        for (char &c : run)
            c = (char)below(256);
        bytes.insert(below(bytes.size()), run);
    } else if (kind == "zeroed") {
        // The zeroed run is 1 to 256 bytes, cut short so it ends at the file's end at most.
        size_t at = below(bytes.size()), length = std::min(1 + below(256), bytes.size() - at);
        bytes.replace(at, length, length, '\0');
    } else if (kind == "absurd-size") {
        const uint32_t sizes[] = {0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0};
        uint32_t size = sizes[below(4)];
        size_t at = below(header - 3);
        // Writes the 32-bit value little-endian at a random offset within the header.
        for (int i = 0; i < 4; i++)
            bytes[at + i] = (char)(size >> (8 * i));
    }
    return bytes;
}

} // namespace

// With nine sources and perDamage 6, the list holds 9 valid entries followed by 9 × 5 × 6 = 270
// damaged ones, 279 in all.
std::vector<DamagedFile> WriteDamagedFiles(const std::string &folder, unsigned seed, int perDamage)
{
    std::mt19937 random(seed);
    std::vector<DamagedFile> files;
    std::vector<std::pair<std::string, std::string>> sources = WriteSources(folder);
    for (const auto &[format, source] : sources)
        files.push_back({source, format, "none"});
    for (const auto &[format, source] : sources) {
        Bytes valid = Read(source);
        for (const char *damage : {"header", "cut", "inserted", "zeroed", "absurd-size"}) {
            for (int i = 0; i < perDamage; i++) {
                // Named as the user had it: the extension stays.
                std::string path = folder + "/" + damage + "-" + std::to_string(i) + "-" +
                                   source.substr(source.rfind('/') + 1);
                // The third cut copy of flac.flac, for example, is written as "cut-2-flac.flac".
                std::ofstream(path, std::ios::binary) << Damage(valid, damage, random);
                files.push_back({path, format, damage});
            }
        }
    }
    return files;
}
