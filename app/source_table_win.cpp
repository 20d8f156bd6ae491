/*
 * Runs every source through one table of rows, where each row turns the saved settings into the
 * source's own copy, names a worker body and writes a label. A start keeps that copy in the
 * source's slot and hands the body a run context. The body then reports into the slot, and the
 * window answers with showSourceState, which lets the row write its label. A Save compares a fresh
 * copy with the kept one to choose between leaving, starting, stopping and restarting. One row
 * number indexes both kSourceTable and appState.sources, so the table must stay in SourceRow
 * order.
 */
#include "app/source_table_win.h"

#include <chrono>
#include <cstdint>

#include "app/app_state_win.h"
#include "settings/udp_listeners.h"
#include "sources/demo/demo_source.h"
#include "sources/js8call/js8_line.h"
#include "sources/logger/logger_state_text.h"
#include "sources/rig/rig_state_text.h"
#include "sources/wsjtx/wsjtx_line.h"
#include "ui/control_ids.h"
#include "ui/layout_win.h"
#include "ui/live_status_win.h"
#include "ui/settings_form_win.h"

namespace {

// The row is not checked here; callers keep it from 0 to kSourceCount - 1.
SourceWorker& sourceAt(int row) { return appState.sources[row]; }

void setLabel(int id, const std::wstring& text) {
    setControlText(GetDlgItem(appState.controls.window, id), text);
}

bool demoSourceOn() { return sourceAt(kSourceDemo).worker.running.load(); }

// Falls back to a default-made T when the variant holds another type, such as the monostate it has
// before a first start. The fallback is static, so a reference to it stays valid; otherwise the
// reference points into the caller's variant and lasts no longer than that.
template <typename T>
const T& startedAs(const SourceSettings& started) {
    static const T kNone{};
    const T* settings = std::get_if<T>(&started);
    return settings ? *settings : kNone;
}

// The logger receiver ---------------------------------------------------------------------------

void loggerBody(const SourceSettings& settings, const SourceRunContext& run) {
    LoggerReceiverContext ctx;
    ctx.settings = startedAs<LoggerReceiverSettings>(settings);
    ctx.signal = run.signal;
    ctx.status = run.status;
    ctx.state = run.report;
    ctx.settingsFilePath = run.settingsFilePath;
    ctx.demoSourceOn = run.demoSourceOn;
    ctx.forwardOrigins = run.forwardOrigins;
    loggerReceiverThread(ctx);
}

// The port is the one the run was started with, not the one in the field, which may hold an
// unsaved edit. The table also calls this with empty settings for the off text, and then the port
// is the default of LoggerReceiverSettings.
void showLogger(const SourceState& s, const SourceSettings& started) {
    // A receiver restarted by a save while the demo source runs still has its datagrams dropped.
    setLoggerStateLabel(appState.controls, static_cast<LoggerState>(s.state),
                        startedAs<LoggerReceiverSettings>(started).port, demoSourceOn());
}

// The WSJT-X listener ---------------------------------------------------------------------------

void wsjtxBody(const SourceSettings& settings, const SourceRunContext& run) {
    WsjtxReceiverContext ctx;
    ctx.settings = startedAs<WsjtxReceiverSettings>(settings);
    ctx.signal = run.signal;
    ctx.status = run.status;
    ctx.state = run.report;
    ctx.demoSourceOn = run.demoSourceOn;
    ctx.forwardOrigins = run.forwardOrigins;
    wsjtxReceiverThread(ctx);
}

void showWsjtx(const SourceState& s, const SourceSettings&) {
    setLabel(kIdWsjtxState, wsjtxStateText(WsjtxLine{static_cast<WsjtxState>(s.state), s.detail}));
}

// Rig control -----------------------------------------------------------------------------------

void rigBody(const SourceSettings& settings, const SourceRunContext& run) {
    RigPollerContext ctx;
    ctx.settings = startedAs<RigPollerSettings>(settings);
    ctx.signal = run.signal;
    ctx.status = run.status;
    ctx.state = run.report;
    ctx.settingsFilePath = run.settingsFilePath;
    rigPollerThread(ctx);
}

void showRig(const SourceState& s, const SourceSettings& started) {
    // The settings this run was started with name the program and the host.
    const RigPollerSettings& poller = startedAs<RigPollerSettings>(started);
    setLabel(kIdRigState,
             rigStateText(poller.program, static_cast<RigState>(s.state), s.detail, poller.host));
}

// The JS8Call listener ---------------------------------------------------------------------------

void js8callBody(const SourceSettings& settings, const SourceRunContext& run) {
    Js8callListenerContext ctx;
    ctx.settings = startedAs<Js8callListenerSettings>(settings);
    ctx.signal = run.signal;
    ctx.status = run.status;
    ctx.state = run.report;
    ctx.demoSourceOn = run.demoSourceOn;
    ctx.forwardOrigins = run.forwardOrigins;
    js8callListenerThread(ctx);
}

void showJs8call(const SourceState& s, const SourceSettings&) {
    setLabel(kIdJs8callState, js8StateText(Js8Line{static_cast<Js8State>(s.state), s.detail}));
}

// The demo source (test mode) -------------------------------------------------------------------

// What the demo source reports: only that it stopped after an internal failure.
constexpr int kDemoFailed = 1;

void demoBody(const SourceSettings&, const SourceRunContext& run) {
    WorkerSignal* signal = run.signal;
    // The demo source gets its pauses as a function, so that they wait on this worker's signal.
    // The lambda holds the pointer by value and so does not depend on the local variable.
    runDemoSource(*run.status, [signal](std::chrono::milliseconds duration) {
        return waitFor(*signal, duration);
    });
}

// The demo source is off: the logger's label shows the receiver again, with the port in the field.
void showDemoOff() {
    const WindowControls& c = appState.controls;
    // Chosen from the running flag alone, not from the last record the receiver reported.
    setLoggerStateLabel(c, sourceRunning(kSourceLogger) ? kLoggerListening : kLoggerStopped,
                        formLoggerPort(c));
}

void showDemo(const SourceState& s, const SourceSettings&) {
    if (s.state != kDemoFailed) return;
    const HWND box = GetDlgItem(appState.controls.window, kIdDemoSource);
    // Setting the check by message sends no BN_CLICKED, so the box's own command does not run as
    // it would for a click.
    SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
    showDemoOff();
}

// The settings go unused: the parameter only matches the table's enabledIn signature. The state
// lives in the box itself, so the controls must exist before this is asked.
bool demoBoxChecked(const Settings&) {
    return isChecked(GetDlgItem(appState.controls.window, kIdDemoSource));
}

bool enabledIn(const SourceTableRow& row, const Settings& settings) {
    return row.enabledIn ? row.enabledIn(settings) : demoBoxChecked(settings);
}

}  // namespace

const SourceTableRow kSourceTable[kSourceCount] = {
    {L"UDP receiver", kIdLoggerState, [](const Settings& s) { return s.loggerEnabled; },
     UnchangedSettings::kRestart,
     [](const Settings& s) -> SourceSettings {
         // The copy takes in the other UDP listeners too, so an edit to one of those can make this
         // copy differ, and a Save then counts this source as changed.
         return LoggerReceiverSettings{s.loggerIp, s.loggerPort, s.loggerForward,
                                       otherUdpListeners(s, UdpListenerKind::kLogger)};
     },
     loggerBody, kLoggerFailed, L"Starting...",
     [] { showLogger(SourceState{kLoggerStopped, {}, 0}, SourceSettings{}); }, showLogger},
    {L"WSJT-X listener", kIdWsjtxState, [](const Settings& s) { return s.wsjtxEnabled; },
     UnchangedSettings::kRestart,
     [](const Settings& s) -> SourceSettings {
         return WsjtxReceiverSettings{s.wsjtxIp, s.wsjtxPort, s.wsjtxOtherPcs, s.wsjtxForward,
                                      otherUdpListeners(s, UdpListenerKind::kWsjtx)};
     },
     wsjtxBody, static_cast<int>(WsjtxState::kFailed), L"Starting...",
     [] { setLabel(kIdWsjtxState, L"Disabled"); }, showWsjtx},
    {L"rig control poller", kIdRigState, [](const Settings& s) { return s.rigEnabled; },
     UnchangedSettings::kRestart,
     [](const Settings& s) -> SourceSettings {
         return RigPollerSettings{s.rigProgram,  s.rigHost,     s.rigPort,
                                  s.rigInterval, s.rigMycall,   s.rigOperator,
                                  s.tciReceiver, s.omnirigRig};
     },
     rigBody, static_cast<int>(RigState::kFailed), nullptr,
     [] { setLabel(kIdRigState, L"Disabled"); }, showRig},
    {L"JS8Call listener", kIdJs8callState, [](const Settings& s) { return s.js8callEnabled; },
     UnchangedSettings::kRestart,
     [](const Settings& s) -> SourceSettings {
         // Filled by position: the forward value comes before the other PCs here, the reverse of
         // the WSJT-X row, so each list must follow its own struct's member order.
         return Js8callListenerSettings{s.js8callIp, s.js8callPort, s.js8callForward,
                                        s.js8callOtherPcs,
                                        otherUdpListeners(s, UdpListenerKind::kJs8call)};
     },
     js8callBody, static_cast<int>(Js8State::kFailed), L"Starting...",
     [] { setLabel(kIdJs8callState, L"Disabled"); }, showJs8call},
    {L"test mode", kIdLoggerState, nullptr, UnchangedSettings::kKeepRunning,
     [](const Settings&) -> SourceSettings { return std::monostate{}; }, demoBody, kDemoFailed,
     kDemoSourceLoggerText, showDemoOff, showDemo},
};

void startSource(SourceRow row, const SourceSettings& settings) {
    const SourceTableRow& table = kSourceTable[row];
    SourceWorker& source = sourceAt(row);
    // A running source keeps the copy it was started with. Overwriting it here would make the next
    // Save compare against settings the worker does not use.
    if (source.worker.running.load()) return;
    source.started = settings;
    SourceRunContext run;
    run.signal = &source.worker;
    run.status = &appState.statusStore;
    // The run number 0 only holds the place; the worker's start supplies the real one to the
    // lambdas below.
    run.report = SourceReporter{&source.state, appState.mainWindow.load(), row, 0};
    run.settingsFilePath = appState.settingsFilePath;
    // The address of the flag, not its value, so a receiver already running notices when the demo
    // source starts or stops.
    run.demoSourceOn = &sourceAt(kSourceDemo).worker.running;
    run.forwardOrigins = &appState.forwardOrigins;
    // Settings and context are copied in, because the caller's may be gone while the worker runs;
    // the table row is static and can be referred to. The number must be set before the body
    // starts, since showSourceState drops records whose run is not the current one.
    auto body = [settings, run, &table](uint32_t number) mutable {
        run.report.run = number;
        table.body(settings, run);
    };
    // Told as the run that failed; nothing else of it follows.
    auto failed = [report = run.report, state = table.failedState](uint32_t number) mutable {
        report.run = number;
        reportSourceState(report, state);
    };
    // The starting text is written only when the worker did start. A row without one, the rig's,
    // keeps its former label until the first report.
    if (startWorker(source.worker, table.name, body, failed) && table.startingText)
        setLabel(table.labelId, table.startingText);
}

void stopSource(SourceRow row) { stopWorker(sourceAt(row).worker); }

bool sourceRunning(SourceRow row) { return sourceAt(row).worker.running.load(); }

// The window handle must be stored and the controls built before this runs: each start copies the
// handle into its reporter, and the demo row reads its check box.
void startSourcesAtCreate() {
    for (int row = 0; row < kSourceCount; ++row) {
        const SourceTableRow& table = kSourceTable[row];
        if (enabledIn(table, appState.settings))
            startSource(static_cast<SourceRow>(row), table.settingsFrom(appState.settings));
    }
}

void followSourcesAfterSave(const Settings& next) {
    for (int row = 0; row < kSourceCount; ++row) {
        const SourceTableRow& table = kSourceTable[row];
        const SourceRow which = static_cast<SourceRow>(row);
        SourceWorker& source = sourceAt(row);
        const bool enabled = enabledIn(table, next);
        const SourceSettings settings = table.settingsFrom(next);
        // Variants of different types compare unequal, so a source never started counts as
        // changed. A logger port edited from 2000 to 2001 does too, while a Save without edits
        // gives equal copies and leaves the choice to the row's unchanged rule. The demo source's
        // copy is a monostate both times, so it never counts as changed. The start lambda borrows
        // settings, which ends with this pass, so it must be called before followWorker returns.
        const WorkerStep step = followWorker(
            source.worker, enabled, settings != source.started, table.unchanged,
            [which, &settings] { startSource(which, settings); }, [which] { stopSource(which); });
        // A source a setting switched off says so, whether it ran or not; one no setting
        // switches (the demo source) is only ever stopped by its own box.
        if (step == WorkerStep::kStop || (!enabled && table.enabledIn)) table.showOff();
    }
}

void startSourcesAfresh() {
    for (int row = 0; row < kSourceCount; ++row) {
        SourceWorker& source = sourceAt(row);
        if (!workerMeantToRun(source.worker)) continue;
        const SourceRow which = static_cast<SourceRow>(row);
        // A copy, because startSource takes its settings by reference and assigns them to
        // source.started itself.
        const SourceSettings settings = source.started;
        restartWorker(
            source.worker, WorkerRestart::kPowerResumed,
            [which, &settings] { startSource(which, settings); }, [which] { stopSource(which); });
    }
}

void stopAllSources() {
    // Goes from the demo source in row 4 down to the logger in row 0.
    for (int row = kSourceCount - 1; row >= 0; --row) stopSource(static_cast<SourceRow>(row));
}

void showSourceState(WPARAM row) {
    // WPARAM is unsigned, so this one comparison covers every value outside the table before it is
    // used as an index.
    if (row >= static_cast<WPARAM>(kSourceCount)) return;
    SourceWorker& source = sourceAt(static_cast<int>(row));
    const SourceState state = takeSourceState(source.state);
    // A record of a run stopped since is dropped: the label keeps what the window wrote at the
    // stop, or the new run's own state.
    if (state.run != source.worker.run.load()) return;
    // With the run numbers equal, source.started is the copy this very run was given, so the label
    // names the right port, program or host.
    kSourceTable[row].show(state, source.started);
}
