#pragma once
// Every line the add-on framework logs carries the module tag "Addon" and its source file.

#include "ksbase/KsLog.h"

#define ADDON_LOG(level, text) ::ksbase::log((level), "Addon", __FILE__, __LINE__, (text))
