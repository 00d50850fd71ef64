/*
 * Defines the event records of the widget events, each naming its base event class.
 */
#include "scene/KsWidgetEvents.h"

KS_DEFINE_EVENT_RECORD(KsWidgetEvent, KsSceneEvent)
KS_DEFINE_EVENT_RECORD(KsTextEditEvent, KsWidgetEvent)
KS_DEFINE_EVENT_RECORD(KsMessageBoxEvent, KsWidgetEvent)
KS_DEFINE_EVENT_RECORD(KsCheckBoxEvent, KsWidgetEvent)
