#include "Anim.h"
