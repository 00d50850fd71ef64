#include "PageCallScope.h"

namespace webcontrol {

namespace {

thread_local int t_depth = 0;

}  // namespace

PageCallScope::PageCallScope() { ++t_depth; }

PageCallScope::~PageCallScope() { --t_depth; }

bool PageCallScope::Active() { return t_depth > 0; }

}  // namespace webcontrol
