/*
 * Passes the arguments on unconverted and returns the run's status.
 */
#include "secdump_main.h"

int main(int argc, char** argv) { return secdump::secdumpMain(argc, argv); }
