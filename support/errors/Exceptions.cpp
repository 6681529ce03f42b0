/*
 * Formats the exceptions' messages and copies them with their objects. Each variadic constructor
 * hands its arguments as a va_list to one shared formatter, which writes into an array inside the
 * object. Copies therefore share no storage, and the pointer getText returns lasts only as long as
 * its object.
 */
#include "support/errors/Exceptions.h"

#include <cstdio>
#include <cstring>

namespace {

void formatInto(char* field, size_t size, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

void formatInto(char* field, size_t size, const char* format, va_list args) {
    field[0] = '\0';
    if (format == nullptr) return;
    // A cut text is no failure: 5000 characters for a 4096-byte field return 5000 and leave the
    // first 4095. Only a negative result, an encoding error, empties the field.
    if (std::vsnprintf(field, size, format, args) < 0) field[0] = '\0';
}

}  // namespace

GenericError::GenericError() {
    message_[0] = '\0';
}

GenericError::GenericError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    formatMessage(format, args);
    va_end(args);
}

GenericError::GenericError(const GenericError& other) {
    std::memcpy(message_, other.message_, sizeof(message_));
}

GenericError& GenericError::operator=(const GenericError& other) {
    // memcpy must not get overlapping ranges, so self-assignment is skipped.
    if (this != &other) std::memcpy(message_, other.message_, sizeof(message_));
    return *this;
}

GenericError::~GenericError() = default;

const char* GenericError::getText() const {
    return message_;
}

void GenericError::formatMessage(const char* format, va_list args) {
    formatInto(message_, sizeof(message_), format, args);
}

// Variadic arguments can't be forwarded to the base's variadic constructor, so the base starts
// empty and is formatted here.
InstallerError::InstallerError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    formatMessage(format, args);
    va_end(args);
}

NonFatalError::NonFatalError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    formatMessage(format, args);
    va_end(args);
}

namespace TUtils {

ExceptionMsg::ExceptionMsg(const char* format, ...) {
    va_list args;
    va_start(args, format);
    formatInto(message_, sizeof(message_), format, args);
    va_end(args);
}

ExceptionMsg::ExceptionMsg(const ExceptionMsg& other) {
    std::memcpy(message_, other.message_, sizeof(message_));
}

ExceptionMsg& ExceptionMsg::operator=(const ExceptionMsg& other) {
    if (this != &other) std::memcpy(message_, other.message_, sizeof(message_));
    return *this;
}

ExceptionMsg::~ExceptionMsg() = default;

const char* ExceptionMsg::getText() const {
    return message_;
}

}  // namespace TUtils
