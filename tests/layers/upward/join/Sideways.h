// A join header that reaches across to the split: the layer check must refuse it.
#pragma once

#include "core/PartNames.h"
#include "split/SplitNames.h"
