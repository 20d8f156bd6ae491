#include "system/source_state_win.h"

#include "system/window_messages_win.h"

void reportSourceState(const SourceReporter& to, int state, const std::wstring& detail) {
    if (to.slot == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(to.slot->mutex);
        to.slot->latest = SourceState{state, detail, to.run};
    }
    if (!to.slot->pending.exchange(true) &&
        !postToWindow(to.window, WM_SOURCE_STATE, static_cast<WPARAM>(to.row),
                      static_cast<LPARAM>(to.run))) {
        to.slot->pending.store(false);
    }
}

SourceState takeSourceState(SourceStateSlot& slot) {
    slot.pending.store(false);
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.latest;
}
