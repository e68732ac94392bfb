// Compressed files decoded to exactly the sound they encode: each format's
// decoders as GStreamer picks them, with the trim the program applies to
// what they give, against the WAV the files were encoded from.
#include <gtest/gtest.h>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <stdlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "media/segment_trim.h"

namespace {

std::string folder, source; // the WAV every file is encoded from

// The WAV's left channel as the program's decoders give it, trimmed.
std::vector<float> Decoded(const std::string &path, int *rate)
{
    GstElement *pipeline = gst_parse_launch(("filesrc location=" + path + " ! decodebin name=decode "
                                             "audioconvert name=convert ! audio/x-raw,format=F32LE,layout=interleaved,channels=2 ! "
                                             "appsink name=out sync=false").c_str(), nullptr);
    GstElement *decode = gst_bin_get_by_name(GST_BIN(pipeline), "decode");
    GstElement *convert = gst_bin_get_by_name(GST_BIN(pipeline), "convert");
    g_signal_connect(decode, "pad-added", G_CALLBACK(+[](GstElement *, GstPad *pad, gpointer data) {
                         auto *file = static_cast<std::string *>(g_object_get_data(G_OBJECT(data), "path"));
                         TrimToSegment(pad, SilenceLeftIn(*file));
                         GstPad *input = gst_element_get_static_pad(GST_ELEMENT(data), "sink");
                         gst_pad_link(pad, input);
                         gst_object_unref(input);
                     }), convert);
    g_object_set_data(G_OBJECT(convert), "path", const_cast<std::string *>(&path));
    GstElement *out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    std::vector<float> left;
    while (GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(out), 10 * GST_SECOND)) {
        GstStructure *format = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
        gst_structure_get_int(format, "rate", rate);
        GstMapInfo map;
        gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ);
        auto *frames = reinterpret_cast<const float *>(map.data);
        for (size_t i = 0; i < map.size / sizeof(float); i += 2)
            left.push_back(frames[i]);
        gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    for (GstElement *element : {decode, convert, out, pipeline})
        gst_object_unref(element);
    return left;
}

// Where the decoded sound best matches the WAV's, in frames (positive: it
// comes later), within a few decoder delays.
long Offset(const std::vector<float> &wav, const std::vector<float> &decoded)
{
    const size_t from = 5000, length = 4000;
    long best = 0;
    double bestMatch = -1;
    for (long shift = -2500; shift <= 2500; shift++) {
        double match = 0;
        for (size_t i = from; i < from + length; i++)
            match += wav[i] * decoded[(size_t)((long)i + shift)];
        if (match > bestMatch) {
            bestMatch = match;
            best = shift;
        }
    }
    return best;
}

class Gapless : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        gst_init(nullptr, nullptr);
        char made[] = "/tmp/solvane-gapless-XXXXXX";
        folder = mkdtemp(made);
        source = folder + "/source.wav";
        // Noise, so that a match of the sound is found at one place only.
        ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 " + source + " synth 1.0 pinknoise vol 0.5").c_str()), 0);
    }
    static void TearDownTestSuite() { std::system(("rm -rf " + folder).c_str()); }
};

TEST_F(Gapless, EachFormatDecodesToTheSoundItEncodes)
{
    struct Case {
        const char *name, *encode; // encode: a shell command from $in to $out
        long frames, slack;        // at the decoded rate
        bool trimmed;              // whether the sound starts where the WAV's does
    };
    const Case cases[] = {
        {"wav", "cp $in $out", 44100, 0, true},
        {"lame.mp3", "lame --quiet $in $out", 44100, 0, true},
        {"lavc.mp3", "ffmpeg -loglevel error -i $in -c:a libmp3lame $out", 44100, 0, true},
        // No tag: the encoder's silence stays, as in every player.
        {"untagged.mp3", "lame --quiet -t $in $out", 46080, 0, false},
        {"ogg", "ffmpeg -loglevel error -i $in -c:a libvorbis $out", 44100, 0, true},
        {"opus", "ffmpeg -loglevel error -i $in -c:a libopus $out", 48000, 0, true},
        {"flac", "sox $in $out", 44100, 0, true},
        // GStreamer 1.22 leaves out the MP4's last packet inside its edit
        // list, and avdec_aac gives the priming it skips as one frame: 67
        // frames short, the sound a frame late.
        {"m4a", "ffmpeg -loglevel error -i $in -c:a aac $out", 44033, 0, false},
    };
    std::vector<float> wav;
    int rate = 0;
    wav = Decoded(source, &rate);
    for (const Case &c : cases) {
        std::string file = folder + "/encoded." + c.name;
        std::string command = "in=" + source + " out=" + file + "; " + c.encode;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<float> decoded = Decoded(file, &rate);
        EXPECT_NEAR((long)decoded.size(), c.frames, c.slack) << c.name;
        if (rate == 44100 && decoded.size() > 10000) {
            long offset = Offset(wav, decoded);
            if (c.trimmed)
                EXPECT_EQ(offset, 0) << c.name << ": its first sound where the WAV's is";
            else
                EXPECT_GT(offset, 0) << c.name << ": its sound later than the WAV's";
        }
    }
}

// A planar buffer whose memory holds more than its frames (as avdec_aac
// gives them) is cut by its frames: at the segment's start, the frames
// after it are what it holds past the start.
TEST(SegmentTrim, CutsAPlanarBufferByTheFramesItSays)
{
    gst_init(nullptr, nullptr);
    GstElement *pipeline = gst_parse_launch("appsrc name=in format=time handle-segment-change=true ! appsink name=out sync=false", nullptr);
    GstElement *in = gst_bin_get_by_name(GST_BIN(pipeline), "in");
    GstElement *out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    GstAudioInfo format;
    gst_audio_info_set_format(&format, GST_AUDIO_FORMAT_F32LE, 48000, 2, nullptr);
    format.layout = GST_AUDIO_LAYOUT_NON_INTERLEAVED;
    GstCaps *caps = gst_audio_info_to_caps(&format);
    g_object_set(in, "caps", caps, nullptr);
    gst_caps_unref(caps);
    GstPad *pad = gst_element_get_static_pad(in, "src");
    TrimToSegment(pad, std::nullopt);
    gst_object_unref(pad);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);

    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    segment.start = gst_util_uint64_scale_int(100, GST_SECOND, 48000);
    gst_app_src_push_sample(GST_APP_SRC(in), gst_sample_new(nullptr, nullptr, &segment, nullptr));
    const gsize room = 1024, frames = 150;
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, 2 * room * sizeof(float), nullptr);
    gsize offsets[2] = {0, room * sizeof(float)};
    gst_buffer_add_audio_meta(buffer, &format, frames, offsets);
    GST_BUFFER_PTS(buffer) = 0;
    gst_app_src_push_buffer(GST_APP_SRC(in), buffer);
    gst_app_src_end_of_stream(GST_APP_SRC(in));

    GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(out), 10 * GST_SECOND);
    ASSERT_NE(sample, nullptr);
    GstAudioMeta *kept = gst_buffer_get_audio_meta(gst_sample_get_buffer(sample));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->samples, 50u);
    gst_sample_unref(sample);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    for (GstElement *element : {in, out, pipeline})
        gst_object_unref(element);
}

} // namespace
