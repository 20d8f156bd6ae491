#pragma once

// Body of the Poster worker thread (Win32 glue around the platform-free post loop).
void posterThread();
