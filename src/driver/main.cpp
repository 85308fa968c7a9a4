/*
 * Starts the program by handing runDriver to processEntry, which never returns.
 */
#include "driver/driver.h"
#include "driver/process_entry.h"

int main() { kelb::processEntry(kelb::runDriver); }
