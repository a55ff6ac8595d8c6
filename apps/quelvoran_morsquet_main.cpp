/*
 * Runs the shared driver with the Morsquet codec, exiting 0 if it returns.
 */
#include "driver/run_driver.h"
#include "morsquet/morsquet.h"

int main(int argument_count, char** arguments) {
  run_driver(argument_count, arguments, kMorsquetCodec);
}
