// A core header that reaches up to a dialog: the layer check must refuse it.
#pragma once

#include "platform/File.h"
#include "split/SplitDlg.h"
