#include "render/Pass.h"
#include <anim/Anim.h>
