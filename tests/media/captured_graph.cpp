/*
 * Sets up the media tests for the whole run: a global gtest environment makes two temporary
 * folders, sends the program's audio to capture files in the first, registers the filter graph and
 * starts COM, then undoes COM and deletes both folders at the end. Graph::Render finds the
 * captures a rendering wrote by comparing the capture folder's listing before and after the base
 * class renders.
 */
#include "captured_graph.h"

#include <gtest/gtest.h>
#include <gst/gst.h>

#include <dirent.h>
#include <stdlib.h>

#include <cstdlib>
#include <set>

#include "media/capture.h"
#include "media/media_setup.h"

namespace {

std::string captureDir, filesDir;

std::set<std::string> CaptureFiles()
{
    // Names starting with a dot are skipped, which drops "." and ".."; a folder that cannot be
    // opened gives an empty set.
    std::set<std::string> names;
    if (DIR *dir = opendir(captureDir.c_str())) {
        while (dirent *entry = readdir(dir)) {
            if (entry->d_name[0] != '.')
                names.insert(entry->d_name);
        }
        closedir(dir);
    }
    return names;
}

class MediaEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        char captures[] = "/tmp/solvane-capture-XXXXXX";
        char files[] = "/tmp/solvane-files-XXXXXX";
        captureDir = mkdtemp(captures);
        filesDir = mkdtemp(files);
        // Set before the filter graph is registered or any graph is made, so each graph's sound
        // goes to the capture folder.
        setenv("SOLVANE_AUDIO", ("capture:" + captureDir).c_str(), 1);
        RegisterFilterGraph();
        CoInitialize(nullptr);
    }
    void TearDown() override
    {
        CoUninitialize();
        std::system(("rm -rf " + captureDir + " " + filesDir).c_str());
    }
};

const testing::Environment *const environment = testing::AddGlobalTestEnvironment(new MediaEnvironment);

} // namespace

std::string File(const std::string &name)
{
    return filesDir + "/" + name;
}

HRESULT Graph::Render(const std::string &path)
{
    std::set<std::string> before = CaptureFiles();
    HRESULT result = MediaGraph::Render(path);
    // Each file present now and not before is this rendering's; the set gives them in name order.
    for (const std::string &name : CaptureFiles()) {
        if (!before.count(name))
            captures.push_back(captureDir + "/" + name);
    }
    return result;
}

double TimelineNow()
{
    GstClock *clock = gst_system_clock_obtain();
    GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    return (double)(now - StartCaptureTimeline()) / GST_SECOND;
}
