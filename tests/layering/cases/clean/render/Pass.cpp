#include "render/Pass.h"
// #include "app/flow/Flow.h" in a comment line is no include
#include <vector>
