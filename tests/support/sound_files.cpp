/*
 * Writes the test inputs (a 16-bit stereo PCM WAV tone and a one-note MIDI file), runs GStreamer
 * pipeline descriptions to their end, and reads a 32-bit float stereo WAV capture back for
 * measuring. The little-endian writer and reader serve the WAV layouts, and the big-endian writer
 * serves the MIDI chunks. ReadCapture splits the frames into per-channel vectors. LevelDb and
 * ToneFrequency measure a half-open frame range of one channel. SoundingFrames returns a range in
 * that same form.
 */
#include "sound_files.h"

#include <gst/gst.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Emits the low `bytes` bytes of value, least significant first; 0x12345678 with 2 bytes writes
// 0x78 then 0x34.
void PutLE(std::ofstream &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out.put((char)(value >> (8 * i)));
}

// Appends most significant first, as MIDI chunks need; 480 with 2 bytes appends 0x01 then 0xE0.
void PutBE(std::string &out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; i--)
        out.push_back((char)(value >> (8 * i)));
}

// Bytes past the end of the buffer count as zero, so a truncated header gives a partial value
// instead of reading out of range.
uint32_t LE(const std::vector<char> &b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes && at + i < b.size(); i++)
        v |= (uint32_t)(unsigned char)b[at + i] << (8 * i);
    return v;
}

} // namespace

void WriteTone(const std::string &path, double hz, double seconds, double amplitude, int rate, double phase)
{
    // Truncated toward zero: 1.5 s at 44100 Hz gives 66150 frames.
    uint32_t frames = (uint32_t)(seconds * rate);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: 36 header bytes plus 4 bytes per stereo
    // 16-bit frame.
    PutLE(out, 36 + frames * 4, 4);
    out.write("WAVEfmt ", 8);
    // The fmt chunk is 16 bytes: PCM format 1, 2 channels, the rate, byte rate rate*4, block align
    // 4 and 16 bits per sample.
    PutLE(out, 16, 4);
    PutLE(out, 1, 2);
    PutLE(out, 2, 2);
    PutLE(out, rate, 4);
    PutLE(out, rate * 4, 4);
    PutLE(out, 4, 2);
    PutLE(out, 16, 2);
    out.write("data", 4);
    PutLE(out, frames * 4, 4);
    for (uint32_t i = 0; i < frames; i++) {
        // An amplitude of 1 reaches ±32767, and the phase offsets the start of the sine in
        // radians.
        auto sample = (int16_t)std::lround(32767 * amplitude * std::sin(2 * M_PI * hz * i / rate + phase));
        // The cast to uint16_t keeps the two's-complement bits, so negative samples are written
        // correctly. The same sample goes to both channels.
        PutLE(out, (uint16_t)sample, 2);
        PutLE(out, (uint16_t)sample, 2);
    }
}

void WriteMidi(const std::string &path)
{
    std::string track = {0x00, (char)0xC0, 0x00,              // piano
                         0x00, (char)0x90, 0x45, 0x64,        // A4 on
                         (char)0x83, 0x60, (char)0x80, 0x45, 0x40, // 480 ticks later off
                         0x00, (char)0xFF, 0x2F, 0x00};
    // The header is 6 bytes long and holds format 0, one track and 480 ticks per quarter note.
    std::string file = "MThd";
    PutBE(file, 6, 4);
    PutBE(file, 0, 2);
    PutBE(file, 1, 2);
    PutBE(file, 480, 2);
    file += "MTrk";
    // The track length comes from the string itself, so editing the events keeps the chunk size
    // right.
    PutBE(file, (uint32_t)track.size(), 4);
    file += track;
    // Writing a std::string writes all size() characters, including the zero bytes inside it.
    std::ofstream(path, std::ios::binary) << file;
}

bool RunPipeline(const std::string &description)
{
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.c_str(), &error);
    // On a null pipeline the error is set and freed here.
    if (pipeline == nullptr) {
        g_error_free(error);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    // Blocks for up to 20 seconds for end of stream or an error; messages of other types are
    // discarded.
    GstMessage *message = gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND,
                                                     (GstMessageType)(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    // A timeout (null message) and an error message both count as failure.
    bool ok = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message != nullptr)
        gst_message_unref(message);
    gst_object_unref(bus);
    // The pipeline goes to the NULL state before the last unref so its elements release their
    // resources.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

Capture ReadCapture(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file gives no bytes, and the checks below then return an empty Capture with rate
    // 0.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    Capture capture;
    // A float stereo WAV whose fmt chunk is 18 bytes, as the capture writes.
    if (bytes.size() < 46 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        return capture;
    // The sample rate sits at byte 24, inside the fmt chunk that starts at byte 12.
    capture.rate = (int)LE(bytes, 24, 4);
    // The header is 12 bytes, then an 8-byte fmt header and an 18-byte fmt body. That puts the
    // data size at byte 42 and the samples at byte 46. The size is clamped to the bytes actually
    // present, so a file cut short still reads.
    size_t data = 46, size = std::min<size_t>(LE(bytes, 42, 4), bytes.size() - data);
    // Only whole 8-byte frames are read; a trailing partial frame is dropped.
    for (size_t at = data; at + 8 <= data + size; at += 8) {
        float frame[2];
        // Copies two 32-bit floats, left then right, as they lie in the file.
        std::memcpy(frame, &bytes[at], 8);
        capture.left.push_back(frame[0]);
        capture.right.push_back(frame[1]);
    }
    return capture;
}

double LevelDb(const std::vector<float> &samples, size_t from, size_t to)
{
    double sum = 0;
    // `to` is clamped to the channel length; a `from` at or past it returns -200 below.
    to = std::min(to, samples.size());
    for (size_t i = from; i < to; i++)
        sum += (double)samples[i] * samples[i];
    // An empty range or all-zero samples returns -200 instead of taking log10 of zero.
    if (to <= from || sum == 0)
        return -200;
    // 10·log10 of the mean square equals 20·log10 of the RMS; a full-scale ±1 sine has mean square
    // 0.5, about -3.01 dBFS.
    return 10 * std::log10(sum / (to - from));
}

double ToneFrequency(const std::vector<float> &samples, size_t from, size_t to, int rate)
{
    to = std::min(to, samples.size());
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = from + 1; i < to; i++) {
        // An upward crossing goes from negative to zero or above; the first and latest crossing
        // frames bound whole periods.
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    }
    // With fewer than two crossings there is no full period to measure.
    if (crossings < 2)
        return 0;
    // crossings-1 periods span last-first frames; 11 crossings from frame 100 to 1100 at 44100 Hz
    // give 10·44100/1000 = 441 Hz.
    return (double)(crossings - 1) * rate / (double)(last - first);
}

std::pair<size_t, size_t> SoundingFrames(const Capture &capture)
{
    // 0.001 of full scale is 20·log10(0.001) = -60 dBFS.
    const float threshold = 0.001f;
    // With no frame above the threshold, the result stays {Frames(), 0}, an empty range.
    size_t first = capture.Frames(), last = 0;
    for (size_t i = 0; i < capture.Frames(); i++) {
        if (std::fabs(capture.left[i]) > threshold || std::fabs(capture.right[i]) > threshold) {
            first = std::min(first, i);
            last = i + 1;
        }
    }
    return {first, last};
}
