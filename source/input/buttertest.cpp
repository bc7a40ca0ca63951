// Placeholder until the test-filter messages land.
#include "host/sorvane.h"

void sorvane_buttertest_double(t_sorvane *) {}
void sorvane_buttertest_float(t_sorvane *) {}
