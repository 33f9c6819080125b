#include "core/Core.h"
#include "../tests/support/Support.h"
