#pragma once
// The product's statistics library as add-ons use it: one real-time report call. Loaded at run
// time from the program's folder; this header only names the entry for its callers.

// Reports the bytes under a type, a tag and flags; 0 when the report was taken, -1 for bad arguments.
using HttpRealTimeReportFunction = int (*)(int type, const void* data, int length, const char* tag, int flags);
extern "C" int HttpRealTimeReport(int type, const void* data, int length, const char* tag, int flags);
