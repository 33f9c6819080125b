#include "anim/Anim.h"
#include "core/Core.h"
