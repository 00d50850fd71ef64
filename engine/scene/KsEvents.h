#pragma once
// Every event class of the engine, by family.

#include "scene/KsDragEvents.h"
#include "scene/KsEvent.h"
#include "scene/KsHoverFocusEvents.h"
#include "scene/KsKeyEvents.h"
#include "scene/KsMouseEvents.h"
#include "scene/KsPaintEvents.h"
#include "scene/KsWidgetEvents.h"
#include "scene/KsWindowEvents.h"
