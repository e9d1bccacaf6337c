// xxHash's accumulation with AVX2, for the CPUs that have it: this file
// alone is built with -mavx2, and holds nothing but xxHash's own functions
// (all of them local to it) and the one below, so that no AVX2 instruction
// reaches code that runs on a CPU without it.
#include <xxhash.h>

#include <stddef.h>

namespace secdump {

void foldWithAvx2(XXH3_state_t* state, const void* bytes, size_t size) {
    XXH3_64bits_update(state, bytes, size);
}

} // namespace secdump
