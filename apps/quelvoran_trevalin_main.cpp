/*
 * Runs the shared driver with the Trevalin codec, exiting 0 if it returns.
 */
#include "driver/run_driver.h"
#include "trevalin/trevalin.h"

int main(int argument_count, char** arguments) {
  run_driver(argument_count, arguments, kTrevalinCodec);
}
