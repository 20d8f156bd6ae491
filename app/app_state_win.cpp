#include "app/app_state_win.h"

// Built before wWinMain runs and destroyed after it returns; the exit paths join every
// long-running worker first, so no thread object is still joinable here.
AppState appState;
int uiDpi = 96;

void postToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = appState.mainWindow.load();
    if (window) PostMessageW(window, message, wParam, lParam);
}

void closeWorkerSocket(WorkerThread& worker) {
    SOCKET old = worker.socket.exchange(INVALID_SOCKET);
    if (old != INVALID_SOCKET) closesocket(old);
}
