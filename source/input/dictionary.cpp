// Placeholder until the dictionary message lands.
#include "host/sorvane.h"

void sorvane_dictionary(t_sorvane *, ovro_symbol *) {}
