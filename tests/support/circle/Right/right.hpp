#pragma once
// The other half of the circle.
#include "Left/left.hpp"
