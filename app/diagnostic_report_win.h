// The "Save a diagnostic report" command of the tray menu and the Help page: gathers what the
// report holds, writes it beside the log and opens that folder. Win32 only; the text itself is
// composed by app/diagnostic_report.h.
#pragma once

void saveDiagnosticReportCommand();
