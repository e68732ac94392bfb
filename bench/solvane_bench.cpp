// Measures the program's own figures in-process, on the real filter graph
// with its sound captured, and the GStreamer references beside them. Each
// mode prints one "figure value" line per run; run_bench.py aggregates.
//
// usage: solvane_bench MODE [FILE]
//        solvane_bench device SECONDS RATE FILE FILE FILE
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <dirent.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "footprint.h"
#include "headless_view.h"
#include "media/capture.h"
#include "media/media_setup.h"
#include "panel/panel_dialog.h"
#include "panel_fixture.h"
#include "res/resource.h"
#include "sound_files.h"
#include "tracks/track_graphs.h"
#include "user/dialog_manager.h"
#include "user/message_loop.h"
#include "window_access.h"

namespace {

std::string captureDir;
GstClockTime timelineStart;

double Now() // seconds on the capture timeline
{
    GstClock *clock = gst_system_clock_obtain();
    GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    return (now - timelineStart) / 1e9;
}

double Elapsed(const std::function<void()> &work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char *figure, double value)
{
    std::printf("%s %.3f\n", figure, value);
    std::fflush(stdout);
}

double FirstSound(const Capture &c) // seconds on the timeline
{
    for (size_t i = 0; i < c.left.size(); i++) {
        if (std::fabs(c.left[i]) > 0.001f)
            return i / 48000.0;
    }
    return -1;
}

class Panel {
public:
    explicit Panel(DLGPROC proc = PanelDialogProc) : panel(CreateDialogFromTemplate(ProgramModule(), "SOLVANE", proc, 0)) {}
    ~Panel()
    {
        DestroyDialog(panel);
        ReleaseGraphs();
    }
    void Set(int id, const std::string &text) { SetDlgItemTextA(panel, id, text.c_str()); }
    void Send(UINT message, WPARAM wParam, LPARAM lParam = 0) { DeliverMessage(panel, message, wParam, lParam); }
    void Press(int id) { Send(WM_COMMAND, id); }
    bool Playing() { return IsEnabled(GetDlgItem(panel, IDC_STOP)); }
    void RunFor(double seconds, const std::function<bool()> &done = [] { return false; })
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        RunMessageLoop([&] { return done() || std::chrono::steady_clock::now() > end; });
    }
    HWND panel;
};

// The capture files, by the serial of their graph: the last ones are the
// tracks of the latest Play.
std::vector<std::string> Captures()
{
    std::vector<std::pair<int, std::string>> found;
    if (DIR *dir = opendir(captureDir.c_str())) {
        while (dirent *entry = readdir(dir)) {
            int serial;
            if (std::sscanf(entry->d_name, "graph%d-0.wav", &serial) == 1)
                found.emplace_back(serial, captureDir + "/" + entry->d_name);
        }
        closedir(dir);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto &[serial, path] : found)
        paths.push_back(path);
    return paths;
}

std::string NewestCapture()
{
    return Captures().back();
}

void PlayLatency(const std::string &file)
{
    for (int run = 0; run < 20; run++) {
        Panel p;
        p.Set(IDC_FILE1, file);
        double pressed = Now();
        p.Press(IDC_PLAY);
        p.RunFor(0.6);
        double first = FirstSound(ReadCapture(NewestCapture()));
        Report("play_to_first_sample_ms", (first - pressed) * 1000);
        p.Press(IDC_STOP);
    }
}

void PlaybinLatency(const std::string &file)
{
    for (int run = 0; run < 20; run++) {
        std::string description = "playbin uri=file://" + file;
        GstElement *playbin = gst_parse_launch(description.c_str(), nullptr);
        GstElement *sink = gst_element_factory_make("appsink", nullptr);
        g_object_set(sink, "sync", TRUE, "emit-signals", FALSE, nullptr);
        g_object_set(playbin, "audio-sink", sink, "video-sink", gst_element_factory_make("fakesink", nullptr), nullptr);
        double started = Now();
        gst_element_set_state(playbin, GST_STATE_PLAYING);
        GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 5 * GST_SECOND);
        Report("playbin_to_first_sample_ms", (Now() - started) * 1000);
        if (sample != nullptr)
            gst_sample_unref(sample);
        gst_element_set_state(playbin, GST_STATE_NULL);
        gst_object_unref(playbin);
    }
}

void Delays(const std::string &file)
{
    for (int run = 0; run < 20; run++) {
        Panel p;
        for (int i = 0; i < 3; i++)
            p.Set(IDC_FILE1 + i, file);
        p.Set(IDC_DELAY2, "0.5");
        p.Set(IDC_DELAY3, "0.5");
        p.Press(IDC_PLAY);
        p.RunFor(0.3);
        std::vector<std::string> files = Captures();
        size_t n = files.size();
        double t1 = FirstSound(ReadCapture(files[n - 3])), t2 = FirstSound(ReadCapture(files[n - 2])),
               t3 = FirstSound(ReadCapture(files[n - 1]));
        Report("delay_excess_ms", (t2 - t1 - 0.5) * 1000);
        Report("delay_excess_ms", (t3 - t2 - 0.5) * 1000);
        p.Press(IDC_STOP);
    }
}

void StopAndPlay(const std::string &file)
{
    Panel p;
    for (int i = 0; i < 3; i++)
        p.Set(IDC_FILE1 + i, file);
    for (int run = 0; run < 1000; run++) {
        Report("play_renders_ms", Elapsed([&] { p.Press(IDC_PLAY); }));
        DispatchPosted();
        Report("stop_ms", Elapsed([&] { p.Press(IDC_STOP); }));
    }
}

// When the captured tone's period first shows the raised pitch.
void SpinnerLatency(const std::string &file)
{
    for (int run = 0; run < 20; run++) {
        Panel p;
        p.Set(IDC_FILE1, file);
        p.Press(IDC_PLAY);
        p.RunFor(0.4);
        HWND spinner = GetDlgItem(p.panel, IDC_RATESPIN1);
        p.Send(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), (LPARAM)spinner);
        double released = Now();
        p.Send(WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), (LPARAM)spinner);
        p.RunFor(0.3);
        Capture c = ReadCapture(NewestCapture());
        size_t from = (size_t)(released * 48000) - 4800;
        double changed = -1;
        std::vector<size_t> ups;
        for (size_t i = from; i + 1 < c.left.size(); i++) {
            if (c.left[i] < 0 && c.left[i + 1] >= 0)
                ups.push_back(i);
        }
        // 440 Hz: 109.1 samples a period; 466.2 Hz: 103.0.
        for (size_t k = 2; k < ups.size(); k++) {
            if ((ups[k] - ups[k - 2]) / 2.0 < 105.5) {
                changed = ups[k - 2] / 48000.0;
                break;
            }
        }
        // What the platform takes to apply it: the capture hears what it
        // takes only after its buffer, as a device would.
        Report("spinner_to_pitch_ms", (changed - released - (double)CAPTURE_BUFFER / GST_SECOND) * 1000);
        p.Press(IDC_STOP);
    }
}

double CpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void Load(const std::string &file, const char *rate, bool playbin)
{
    Panel p;
    std::vector<GstElement *> playbins;
    if (playbin) {
        for (int i = 0; i < 3; i++) {
            std::string description = "playbin uri=file://" + file + " audio-sink=\"fakesink sync=true\"";
            playbins.push_back(gst_parse_launch(description.c_str(), nullptr));
            gst_element_set_state(playbins.back(), GST_STATE_PLAYING);
        }
    } else {
        for (int i = 0; i < 3; i++) {
            p.Set(IDC_FILE1 + i, file);
            p.Set(IDC_RATE1 + i, rate);
        }
        p.Press(IDC_PLAY);
    }
    p.RunFor(1);
    double cpu = CpuSeconds();
    auto start = std::chrono::steady_clock::now();
    p.RunFor(5);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Report(playbin ? "playbin_cpu_percent" : "cpu_percent", (CpuSeconds() - cpu) / wall * 100);
    Report(playbin ? "playbin_rss_mb" : "rss_mb", Footprint::Now().residentKb / 1024.0);
    for (GstElement *e : playbins) {
        gst_element_set_state(e, GST_STATE_NULL);
        gst_object_unref(e);
    }
}

// Plays three files at a rate on the output the program chooses (the sound
// server where there is one) for a time. Its CPU is read from outside,
// beside the server's processes, which do the mixing.
void PlayOnDevice(const std::vector<std::string> &files, const char *rate, double seconds)
{
    Panel p;
    for (int i = 0; i < 3; i++) {
        p.Set(IDC_FILE1 + i, files[i]);
        p.Set(IDC_RATE1 + i, rate);
    }
    p.Press(IDC_PLAY);
    p.RunFor(seconds);
}

// Prints a CLOCK_MONOTONIC moment with a name, for a recorder of the sound
// server to find what was heard after it.
void ReportMoment(const char *what)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%s %.6f\n", what, now.tv_sec + now.tv_nsec / 1e9);
    std::fflush(stdout);
}

// Presses Play with a short file on track 1, on the output the program
// chooses, 20 times, each after the last has ended and half a second of
// silence; prints each press's moment.
void DeviceStarts(const std::string &file)
{
    Panel p;
    p.Set(IDC_FILE1, file);
    for (int run = 0; run < 20; run++) {
        p.Press(IDC_PLAY);
        ReportMoment("play");
        p.RunFor(5, [&] { return !p.Playing(); });
        p.RunFor(0.5);
    }
}

// Plays a tone on track 1 on the output the program chooses and moves its
// volume bar, balance bar and rate spinner in turns, 20 times each, a step
// there and back; prints each move with its CLOCK_MONOTONIC time, for a
// recorder of the sound server to find when it was heard.
void DeviceControls(const std::string &file)
{
    Panel p;
    p.Set(IDC_FILE1, file);
    p.Press(IDC_PLAY);
    p.RunFor(1);
    HWND volume = GetDlgItem(p.panel, IDC_VOLUME1), balance = GetDlgItem(p.panel, IDC_BALANCE1);
    HWND spinner = GetDlgItem(p.panel, IDC_RATESPIN1);
    for (int run = 0; run < 40; run++) {
        bool back = run % 2 == 1;
        p.Send(WM_HSCROLL, back ? SB_LINELEFT : SB_LINERIGHT, (LPARAM)volume);
        ReportMoment("volume");
        p.RunFor(0.25);
        p.Send(WM_HSCROLL, back ? SB_LINELEFT : SB_LINERIGHT, (LPARAM)balance);
        ReportMoment("balance");
        p.RunFor(0.25);
        p.Send(WM_VSCROLL, MAKEWPARAM(back ? SB_LINEDOWN : SB_LINEUP, 0), (LPARAM)spinner);
        p.Send(WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), (LPARAM)spinner);
        ReportMoment("spinner");
        p.RunFor(0.25);
    }
}

// Plays a file on track 1 with Loop ticked, on the output the program
// chooses, for a time: a recorder of the sound server measures the seams
// between passes.
void DeviceLoop(const std::string &file, double seconds)
{
    Panel p;
    p.Set(IDC_FILE1, file);
    SetChecked(p.panel, IDC_LOOP, true);
    p.Press(IDC_PLAY);
    p.RunFor(seconds);
}

// A set of three with delays of 0.5 and 0.25 s, looped.
void DeviceSetLoop(const std::string (&files)[3], double seconds)
{
    Panel p;
    for (int i = 0; i < 3; i++)
        p.Set(IDC_FILE1 + i, files[i]);
    p.Set(IDC_DELAY2, "0.5");
    p.Set(IDC_DELAY3, "0.25");
    SetChecked(p.panel, IDC_LOOP, true);
    p.Press(IDC_PLAY);
    p.RunFor(seconds);
}

// The reset that the end of the last track brings, timed inside the handler.
double lastHandlerMs;
INT_PTR CALLBACK TimedPanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message < WM_APP + 1 || message > WM_APP + 3)
        return PanelDialogProc(panel, message, wParam, lParam);
    INT_PTR result = 0;
    lastHandlerMs = Elapsed([&] { result = PanelDialogProc(panel, message, wParam, lParam); });
    return result;
}

void Reset(const std::string &file)
{
    for (int run = 0; run < 20; run++) {
        Panel p(TimedPanelProc);
        for (int i = 0; i < 3; i++)
            p.Set(IDC_FILE1 + i, file);
        p.Press(IDC_PLAY);
        p.RunFor(5, [&] { return !p.Playing(); });
        Report("reset_ms", lastHandlerMs);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: solvane_bench MODE [FILE]\n");
        return 2;
    }
    std::string mode = argv[1], file = argc > 2 ? argv[2] : "";
    char dir[] = "/tmp/solvane-bench-XXXXXX";
    captureDir = mkdtemp(dir);
    // The load is measured on the clocked silent output, like its reference;
    // everything else on captured sound.
    bool load = mode.rfind("load", 0) == 0;
    if (mode.rfind("device", 0) != 0)
        setenv("SOLVANE_AUDIO", load ? "null" : ("capture:" + captureDir).c_str(), 1);
    HeadlessView view;
    SetView(&view);
    RegisterFilterGraph();
    timelineStart = StartCaptureTimeline();
    CoInitialize(nullptr);

    if (mode == "latency")
        PlayLatency(file);
    else if (mode == "latency-playbin")
        PlaybinLatency(file);
    else if (mode == "delay")
        Delays(file);
    else if (mode == "stop-play")
        StopAndPlay(file);
    else if (mode == "spinner")
        SpinnerLatency(file);
    else if (mode.rfind("load-", 0) == 0 && mode != "load-playbin")
        Load(file, mode.c_str() + 5, false);
    else if (mode == "load-playbin")
        Load(file, "100", true);
    else if (mode == "device" && argc == 7)
        PlayOnDevice({argv[4], argv[5], argv[6]}, argv[3], std::atof(argv[2]));
    else if (mode == "device-controls")
        DeviceControls(file);
    else if (mode == "device-starts")
        DeviceStarts(file);
    else if (mode == "device-loop" && argc == 4)
        DeviceLoop(file, std::atof(argv[3]));
    else if (mode == "device-set-loop" && argc == 6)
        DeviceSetLoop({argv[2], argv[3], argv[4]}, std::atof(argv[5]));
    else if (mode == "reset")
        Reset(file);
    else
        return 2;
    CoUninitialize();
    std::system(("rm -rf " + captureDir).c_str());
    return 0;
}
