// The whole dialogue of a run, "> " before each line sent to the solution and "< " before each
// line received. A transcript that cannot be written stops the run (TranscriptError).
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

struct TranscriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Transcript {
public:
    // path: a file (created or emptied, never inherited by the solution), "-" for stdout, or
    // empty for none. Throws TranscriptError.
    explicit Transcript(const std::string& path);
    ~Transcript();
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    void sent(std::string_view line)
    {
        if (file_)
            put("> ", line);
    }
    void received(std::string_view line)
    {
        if (file_)
            put("< ", line);
    }
    // Everything written out; throws TranscriptError.
    void finish();

private:
    void put(const char* mark, std::string_view line);
    void fail();
    std::string path_;
    std::FILE* file_ = nullptr;
};
