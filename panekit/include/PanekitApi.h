#pragma once
// Marks what libpanekit.so exports; its version script then lets only the documented names out.

#define PANEKIT_API __attribute__((visibility("default")))
