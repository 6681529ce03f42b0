// The exceptions that carry a formatted message from deep inside an installation step to the
// operation that started the step, which logs it: thrown by value, caught by reference as
// GenericError (which catches all three) or, where a warning is wanted, NonFatalError first.
// TUtils::ExceptionMsg is thrown and caught inside the thread manager.
//
// Every constructor formats with the C library's truncating formatter into the whole message
// field, so a longer text is cut and the message is always terminated. The format must come from
// the code: outside text goes through "%s". A null format gives an empty message.
#pragma once

#include <cstdarg>
#include <cstdint>

class GenericError {
public:
    static constexpr int32_t kMessageSize = 4096;

    explicit GenericError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    GenericError(const GenericError& other);
    GenericError& operator=(const GenericError& other);
    virtual ~GenericError();

    // The message held in the object.
    virtual const char* getText() const;

protected:
    // For the derived classes, which format into the message themselves.
    GenericError();
    void formatMessage(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

private:
    char message_[kMessageSize];
};

// An error that fails the step.
class InstallerError : public GenericError {
public:
    explicit InstallerError(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// A failure that the step reports as a warning and goes on.
class NonFatalError : public GenericError {
public:
    explicit NonFatalError(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

namespace TUtils {

class ExceptionMsg {
public:
    static constexpr int32_t kMessageSize = 1024;

    explicit ExceptionMsg(const char* format, ...) __attribute__((format(printf, 2, 3)));
    ExceptionMsg(const ExceptionMsg& other);
    ExceptionMsg& operator=(const ExceptionMsg& other);
    virtual ~ExceptionMsg();

    virtual const char* getText() const;

private:
    char message_[kMessageSize];
};

}  // namespace TUtils
