#include "app/app_state_win.h"

// Built before wWinMain runs and destroyed after it returns; the exit paths join every
// long-running worker first, so no thread object is still joinable here.
AppState appState;

UpdateCheckContext updateCheckContext() {
    UpdateCheckContext ctx;
    ctx.settings.skippedVersion = appState.settings.updateSkip;
    ctx.state = appState.updateCheck;
    ctx.window = appState.mainWindow.load();
    return ctx;
}
