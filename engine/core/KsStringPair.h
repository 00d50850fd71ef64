#pragma once
// Two texts that belong together, such as an alias name and its target.

#include "core/KsString.h"

struct KsStringPair {
  KsString first;
  KsString second;
};
