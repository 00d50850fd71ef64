#pragma once
// The window system as hosts use it: every user32 part of the GUI layer in one header.

#include "user/Cursors.h"
#include "user/DropFiles.h"
#include "user/GuiApplication.h"
#include "user/Icons.h"
#include "user/Input.h"
#include "user/InputMethod.h"
#include "user/MessageQueue.h"
#include "user/Messages.h"
#include "user/Monitors.h"
#include "user/Painting.h"
#include "user/Placement.h"
#include "user/Window.h"
