#include "uiforge/DuiSysCommandRequest.h"

DuiSysCommandRequest::DuiSysCommandRequest(Command command) : m_command(command) {}

DuiSysCommandRequest::~DuiSysCommandRequest() = default;
