/*
 * Defines the graph's debug category and makes elements by factory name, logging absent factories.
 */
#include "media/debug.h"

GST_DEBUG_CATEGORY(solvane_media);

void InitMediaDebug()
{
    GST_DEBUG_CATEGORY_INIT(solvane_media, "solvane", 0, "SOLVANE's filter graph");
}

GstElement *MakeElement(const char *factory)
{
    // A null name lets GStreamer pick a unique one.
    GstElement *element = gst_element_factory_make(factory, nullptr);
    if (element == nullptr)
        GST_ERROR("no element %s here: its plugin is missing", factory);
    return element;
}
