#pragma once
#include "app/flow/Flow.h"
