#pragma once
#include <exception>
#include <string>

namespace korvo {

// Base of every error the platform and the module raise; the message is UTF-8.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
private:
    std::string message_;
};

// The silent abort: ends a handler without any message.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

class EConvertError : public Exception { using Exception::Exception; };
class EVariantError : public Exception { using Exception::Exception; };
class EInOutError : public Exception { using Exception::Exception; };
class EDatabaseError : public Exception { using Exception::Exception; };

[[noreturn]] void Abort();

// The reason of a failed system call, in Portuguese, for the messages the
// user reads; creating: a missing path part means a missing folder.
std::string OsErrorText(int err, bool creating = false);

} // namespace korvo
