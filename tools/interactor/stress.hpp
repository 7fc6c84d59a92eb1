// --stress: many seeded runs against a solution, and the smallest failing case when one fails.
#pragma once

#include "options.hpp"

// The exit status: 0 when every run is OK, 1 when one failed (its shrunk case saved).
int stress(const Options& o);
