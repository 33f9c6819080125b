#pragma once
#include "render/Pass.h"
