#include "app/flow/Flow.h"
