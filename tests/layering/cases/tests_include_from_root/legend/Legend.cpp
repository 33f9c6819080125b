#include "legend/Legend.h"
#include "tests/support/Support.h"
