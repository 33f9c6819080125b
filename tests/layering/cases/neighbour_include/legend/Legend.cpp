#include "legend/Legend.h"
#include "render/Pass.h"
