#include "render/Pass.h"
#ifdef __linux__
  #  include "app/flow/Flow.h"
#endif
