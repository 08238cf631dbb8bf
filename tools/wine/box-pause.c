/* A worker thread shows a message box without an owner and, once it is
 * answered, sends a message to the main window: the shape of every job's
 * result box. Under Wine on an X display without a window manager, hiding the
 * box waits up to 2 s for a window manager to acknowledge it first, unless
 * Wine's X11 driver is told not to leave its windows to one (Managed=N).
 * box-pause.sh builds this and measures both ways. */
#include <windows.h>

static HWND g_main;

static DWORD WINAPI Worker(LPVOID unused)
{
    (void)unused;
    MessageBoxW(NULL, L"Done", L"Prompt", MB_ICONINFORMATION);
    SendMessageW(g_main, WM_USER + 1, 0, 0);
    return 0;
}

static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 1) {
        SetWindowTextW(window, L"Back");
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)previous;
    (void)commandLine;
    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"BoxPause";
    windowClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    RegisterClassW(&windowClass);
    g_main = CreateWindowW(L"BoxPause", L"Waiting", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, NULL, NULL, instance, NULL);
    ShowWindow(g_main, show);
    CloseHandle(CreateThread(NULL, 0, Worker, NULL, 0, NULL));
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
