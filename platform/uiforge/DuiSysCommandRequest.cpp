/*
 * Creates the request as a QObject child of the asking window; it stays accepted unless a handler
 * ignores it.
 */
#include "uiforge/DuiSysCommandRequest.h"

DuiSysCommandRequest::DuiSysCommandRequest(Command command, QObject* window) : QObject(window), m_command(command) {}

DuiSysCommandRequest::~DuiSysCommandRequest() = default;
