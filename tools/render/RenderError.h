#pragma once

#include <stdexcept>
#include <string>

namespace varnel12render
{
// A problem the user must hear about: the message is printed as one line and the process
// exits with `exitCode` (2 for a command line that cannot be carried out, 1 for a failure).
class RenderError : public std::runtime_error
{
public:
    static constexpr int usage = 2;
    static constexpr int failure = 1;

    RenderError (int code, const std::string& message) : std::runtime_error (message), exitCode (code) {}

    const int exitCode;
};
} // namespace varnel12render
