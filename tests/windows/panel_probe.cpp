// Reports the state of a running panel from outside its process, for the
// tests that drive the Windows program under Wine: one "key value" line per
// fact. Waits up to 20 s for the panel to appear.
//   panel_probe         the panel's place and frame, then its state
//   panel_probe serve   answers requests read from stdin, a line each, in
//                       the lines the Linux program's observer prints:
//                       "state" (the panel's state and its boxes) and
//                       "rects" (the controls' places in the client area,
//                       after the client area's origin on the screen); each
//                       answer ends with a line "end"
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "res/resource.h"

static HWND FindPanel(void)
{
    for (int i = 0; i < 200; i++) {
        HWND panel = FindWindowA(NULL, "SOLVANE");
        if (panel != NULL && IsWindowVisible(panel))
            return panel;
        Sleep(100);
    }
    return NULL;
}

static void PrintText(HWND panel, int id)
{
    char text[MAX_PATH] = "";
    // WM_GETTEXT is carried across processes, GetWindowText is not.
    SendMessageA(GetDlgItem(panel, id), WM_GETTEXT, sizeof text, (LPARAM)text);
    std::printf("text %d %s\n", id, text);
}

static void PrintPlace(HWND panel)
{
    // The template's place and size are 21, 16 and 241 x 41 dialog units.
    // Whatever base units the dialog font gives, they must map to the
    // panel's screen place and client size alike.
    RECT client;
    GetClientRect(panel, &client);
    POINT origin = {0, 0};
    ClientToScreen(panel, &origin);
    int baseX = (client.right * 4 + 120) / 241, baseY = (client.bottom * 8 + 20) / 41;
    bool placed = origin.x == MulDiv(21, baseX, 4) && origin.y == MulDiv(16, baseY, 8) &&
                  client.right == MulDiv(241, baseX, 4) && client.bottom == MulDiv(41, baseY, 8);
    std::printf("place %s\n", placed ? "as-template" : "elsewhere");
    std::fprintf(stderr, "client %ld, %ld, %ld x %ld; base units %d x %d\n", origin.x, origin.y, client.right,
                 client.bottom, baseX, baseY);

    LONG style = GetWindowLongA(panel, GWL_STYLE);
    std::printf("resizable %d\n", (style & WS_THICKFRAME) != 0);
    std::printf("minimize_box %d\n", (style & WS_MINIMIZEBOX) != 0);
    std::printf("close_box %d\n", (style & WS_SYSMENU) != 0);
}

struct Boxes {
    HWND panel;
    DWORD thread;
    std::string lines;
};

// Notes a box the panel's thread shows: its caption and its text (the static
// a message box gives the id 0xFFFF).
static BOOL CALLBACK NoteBox(HWND window, LPARAM data)
{
    Boxes *boxes = (Boxes *)data;
    if (window == boxes->panel || !IsWindowVisible(window) ||
        GetWindowThreadProcessId(window, NULL) != boxes->thread)
        return TRUE;
    char caption[256] = "", text[1024] = "";
    SendMessageA(window, WM_GETTEXT, sizeof caption, (LPARAM)caption);
    HWND message = GetDlgItem(window, 0xFFFF);
    if (message != NULL)
        SendMessageA(message, WM_GETTEXT, sizeof text, (LPARAM)text);
    boxes->lines += std::string("box ") + caption + ": " + text + "\n";
    return TRUE;
}

static void PrintState(HWND panel)
{
    Boxes boxes = {panel, GetWindowThreadProcessId(panel, NULL), ""};
    EnumWindows(NoteBox, (LPARAM)&boxes);

    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(boxes.thread, &info);
    if (!boxes.lines.empty())
        std::printf("focus box\n");
    else
        std::printf("focus %d\n", info.hwndFocus != NULL && GetParent(info.hwndFocus) == panel
                                      ? GetDlgCtrlID(info.hwndFocus) : 0);
    std::printf("play %s\n", IsWindowEnabled(GetDlgItem(panel, IDC_PLAY)) ? "enabled" : "disabled");
    std::printf("stop %s\n", IsWindowEnabled(GetDlgItem(panel, IDC_STOP)) ? "enabled" : "disabled");
    std::printf("loop %u\n", (unsigned)SendMessageA(GetDlgItem(panel, IDC_LOOP), BM_GETCHECK, 0, 0));
    static const int fields[] = {IDC_FILE1, IDC_FILE2, IDC_FILE3, IDC_DELAY2, IDC_DELAY3, IDC_RATE1, IDC_RATE2, IDC_RATE3};
    for (int id : fields)
        PrintText(panel, id);
    for (int id = IDC_VOLUME1; id <= IDC_BALANCE3; id++)
        std::printf("scroll %d %d\n", id, GetScrollPos(GetDlgItem(panel, id), SB_CTL));
    std::printf("%s", boxes.lines.c_str());
}

static BOOL CALLBACK PrintRect(HWND control, LPARAM data)
{
    HWND panel = (HWND)data;
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(NULL, panel, (POINT *)&rect, 2);
    std::printf("rect %d %ld %ld %ld %ld\n", GetDlgCtrlID(control), rect.left, rect.top, rect.right, rect.bottom);
    return TRUE;
}

static void PrintRects(HWND panel)
{
    POINT origin = {0, 0};
    ClientToScreen(panel, &origin);
    std::printf("origin %ld %ld\n", origin.x, origin.y);
    EnumChildWindows(panel, PrintRect, (LPARAM)panel);
}

int main(int argc, char **)
{
    HWND panel = FindPanel();
    if (panel == NULL) {
        std::printf("no panel\n");
        return 1;
    }
    if (argc < 2) {
        PrintPlace(panel);
        PrintState(panel);
        return 0;
    }
    char request[64];
    while (std::fgets(request, sizeof request, stdin) != NULL) {
        if (std::strncmp(request, "rects", 5) == 0)
            PrintRects(panel);
        else if (IsWindow(panel))
            PrintState(panel);
        std::printf("end\n");
        std::fflush(stdout);
    }
    return 0;
}
