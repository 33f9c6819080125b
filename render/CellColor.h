#pragma once

// The cell colour rule lives in core, where the Explore colour maps share it.
#include "core/CellColor.h"
