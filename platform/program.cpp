/*
 * Starts the program as Windows' loader would, then hands control to WinMain.
 */
#include "program.h"

#include "media/media_setup.h"
#include "user/current_view.h"
#include "user/resources.h"

extern "C" const unsigned char programResources[];
extern "C" const unsigned char programResourcesEnd[];

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

int RunProgram(View &view)
{
    SetView(&view);
    RegisterFilterGraph();
    // The module lives on this frame, so its address passed to WinMain stays valid only while
    // WinMain runs.
    HINSTANCE__ module = ReadResources({programResources, programResourcesEnd});
    char commandLine[] = "";
    return WinMain(&module, nullptr, commandLine, 1);
}
