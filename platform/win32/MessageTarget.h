// Message targets whose handle is a window of their own rather than a
// message-only one: a dialog receives its messages in its dialog procedure.
#pragma once

#include "platform/Messages.h"

// Makes window the handle of target until target destroys its handle, which
// then lets go of the window without destroying it. The window's procedure
// must pass the messages on to target's WindowProc.
HWND AttachHandle(CMessageTarget& target, HWND window);
