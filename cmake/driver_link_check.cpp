// Built at configure time, never run: it links only if the driver library
// provides the nine functions as loader/evmdsk54x.h declares them.
#include "evmdsk54x.h"

int main() {
    uint16_t word = 0;
    int32_t count = 0;
    const int32_t board = evmdsk54x_open(0x378, 2, 1, 1);
    const uint32_t hpi = evmdsk54x_hpi_open(board);
    return evmdsk54x_reset_dsp(board, 0) + evmdsk54x_unreset_dsp(board, 0) +
           evmdsk54x_flash_access(board, 0) + evmdsk54x_hpi_write(hpi, &word, &count, 0, 0, 0) +
           evmdsk54x_hpi_write_single(hpi, &word, 0x7F, 1, 0) + evmdsk54x_hpi_close(hpi) +
           evmdsk54x_close(board);
}
