/* A library that a stand-in driver needs in turn, as a board maker's
 * driver needs its own (a runtime, a compression library). The real one
 * says that it works; a copy built with STAND_IN_PLANTED, as someone may
 * leave one under its name in a directory a user stands in, says that it
 * does not, so that a driver that takes it fails to open the board.
 * STAND_IN_EXPORT comes from the build. */
STAND_IN_EXPORT int standInDependencyWorks(void) {
#ifdef STAND_IN_PLANTED
    return 0;
#else
    return 1;
#endif
}
