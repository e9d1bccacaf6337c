#include "progress_reader.h"

#include "two_blocks.h"

namespace test_support {

// The runner writes the output into a file, which is read as it grows.
struct ProgressReader::Pipe {};

ProgressReader::ProgressReader(const BoardDir& board, const std::map<std::string, std::string>& settings) {
    writeFile(board.dir().path() / "boot.c", TWO_BLOCKS);
    run_ = std::make_unique<RunningProcess>(HOSTLOAD_EXE, std::vector<std::string>{"boot.c"},
                                            board.options(settings));
}

ProgressReader::~ProgressReader() = default;

std::string ProgressReader::arrived() { return fromHostText(run_->outputSoFar()); }

std::pair<int, std::string> ProgressReader::end() {
    const ProcessResult result = run_->wait();
    return {result.status, result.output};
}

} // namespace test_support
