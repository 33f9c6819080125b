#include "core/Core.h"
#include <sys/stat.h>
