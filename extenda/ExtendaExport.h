#pragma once
// Names that leave the library; the version script decides which of them are really exported.

#define EXTENDA_EXPORT __attribute__((visibility("default")))
