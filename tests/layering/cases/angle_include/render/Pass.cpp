#include "render/Pass.h"
#include <app/flow/Flow.h>
