// The form's commands that start or stop workers; called on the UI thread.
#pragma once

// Save: the form into Settings and the file, then each worker follows its new settings.
void saveSettingsCommand();
void loggerEnableCommand();
// Starts the receiver on the address and port the logger page shows now: the enable box applies
// at once, before any Save, so its copy of the settings is built from the form.
void startLoggerReceiverFromForm();
// After the settings are loaded or saved: the WP page's warning line for the URL in use, and
// once a run a log line when that URL sends the key unencrypted.
void noteWpUrlInUse();
void demoSourceCommand();
