#pragma once
// Half of a circle between two rooms, for the include check to find.
#include "Right/right.hpp"
