#pragma once
// Components by name: the host fills a table of factories (its own components, such as the
// connection component "com.veyo.opconnection"), and libraries make them with coCreateComInstance.

#include "ksbase/KsComponent.h"

#include <functional>

// Makes a new component with one reference for the caller, or returns null.
using KsComponentFactory = std::function<ksComponentBase*()>;

// Enters or replaces the factory of a name; a null factory removes it.
void ksRegisterComponentFactory(const char* name, KsComponentFactory factory);

// The named component asked for "IUnk_UUID" into out (one reference for the caller). False, with a
// null out-value, when no factory has the name or it makes nothing.
bool coCreateComInstance(const char* name, void** out);
