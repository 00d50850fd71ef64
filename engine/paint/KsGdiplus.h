#pragma once
// GDI+ for the whole engine: started by the application object before any window exists and shut
// down by it at the end, after the image cache has let its images go.

// GdiplusStartup, version 1, once; the token is kept for stopGdiplus. False when GDI+ could not start.
bool startGdiplus();
// Clears the image cache, then GdiplusShutdown. Nothing when GDI+ was not started.
void stopGdiplus();
