#include "uiforge/DuiResourceHandler.h"

#include "uiforge/DuiResourceLoader.h"

DuiResourceHandler::DuiResourceHandler(QObject* parent) : QObject(parent) {}

// A handler that dies is never asked again.
DuiResourceHandler::~DuiResourceHandler() { getResourceLoader()->removeResourceHandler(this); }
