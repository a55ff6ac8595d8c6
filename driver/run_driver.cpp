#include "driver/run_driver.h"

#include <cstdlib>

// Placeholder until the driver lands.
void run_driver(int, char**, const Codec&) { std::exit(13); }
