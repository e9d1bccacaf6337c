/*
 * Runs the program with its output going into a FIFO that is made first, then gathers what has
 * come through without ever blocking. Each look drains the FIFO into a text that only grows, so
 * callers can poll it while the load runs.
 */
#include "progress_reader.h"

#include "two_blocks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test_support {

struct ProgressReader::Pipe {
    std::string fifo;
    int fd = -1;
    std::string text;
};

ProgressReader::ProgressReader(const BoardDir& board, const std::map<std::string, std::string>& settings)
    : pipe_(std::make_unique<Pipe>()) {
    writeFile(board.dir().path() / "boot.c", TWO_BLOCKS);
    ProcessOptions options = board.options(settings);
    pipe_->fifo = board.dir().file("progress.fifo");
    EXPECT_EQ(mkfifo(pipe_->fifo.c_str(), 0600), 0);
    options.standardOutputFile = pipe_->fifo;
    run_ = std::make_unique<RunningProcess>(HOSTLOAD_EXE, std::vector<std::string>{"boot.c"}, options);
    // Never waits: the program holds the FIFO open for writing.
    pipe_->fd = ::open(pipe_->fifo.c_str(), O_RDONLY | O_NONBLOCK);
}

ProgressReader::~ProgressReader() {
    if (pipe_->fd >= 0)
        ::close(pipe_->fd);
}

std::string ProgressReader::arrived() {
    char piece[4096];
    // Nothing to read yet (-1) and no writer left (0) both end the loop.
    for (ssize_t got = 0; (got = ::read(pipe_->fd, piece, sizeof piece)) > 0;)
        pipe_->text.append(piece, static_cast<std::size_t>(got));
    return pipe_->text;
}

std::pair<int, std::string> ProgressReader::end() {
    // Drained after the exit: our open end keeps the last bytes in the FIFO.
    const ProcessResult result = run_->wait();
    return {result.status, arrived()};
}

} // namespace test_support
