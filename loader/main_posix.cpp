/*
 * Passes the arguments on unchanged and returns hostloadMain's result as exit status.
 */
#include "hostload_main.h"

int main(int argc, char** argv) { return hostloadMain(argc, argv); }
