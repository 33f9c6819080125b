#pragma once
#include "anim/Anim.h"
#include "legend/Legend.h"
