// Where the boot text's bytes go: its file, or a string (for the tests and
// the fuzz targets).
#pragma once

#include <string>
#include <string_view>

namespace secdump {

class TextSink {
public:
    virtual ~TextSink() = default;
    // Writes all of `text`: 0, or the error number of the write that failed.
    virtual int write(std::string_view text) = 0;
};

class StringSink final : public TextSink {
public:
    explicit StringSink(std::string& text) : text_(text) {}
    int write(std::string_view text) override {
        text_.append(text);
        return 0;
    }

private:
    std::string& text_;
};

} // namespace secdump
