// The command line as a list of named parameters, and the parameter record that the static
// override block reuses for its conditions and implications.
//
// Names compare without regard to case (ASCII letters fold). The same name may occur several
// times; nothing merges duplicates, so a reader that wants the last occurrence keeps searching.
#pragma once

#include <cstdint>

#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"

// One parameter: a name without its leading dashes and a value, each an owned NUL-terminated
// UTF-8 text on the system's heap. A parameter of the command line always has both (either may
// be empty); only the override block makes parameters without a value, which every reader takes
// as the empty text.
class ParamInfo {
public:
    // Name and value missing.
    ParamInfo() = default;
    // Deep copies, so that records held by value in a GrowableArray can be carried over.
    ParamInfo(const ParamInfo& other) { assign(other); }
    ParamInfo& operator=(const ParamInfo& other) {
        assign(other);
        return *this;
    }
    ~ParamInfo();

    // A new record on the system's heap, or null when memory is exhausted; freed with destroy.
    static ParamInfo* create();
    // Destroys a record of create; null is ignored.
    static void destroy(ParamInfo* info);

    // The texts, "" when missing.
    const char* name() const { return name_ != nullptr ? name_ : ""; }
    const char* value() const { return value_ != nullptr ? value_ : ""; }
    bool hasName() const { return name_ != nullptr; }
    bool hasValue() const { return value_ != nullptr; }

    // Replace the name or the value by a copy of the first length bytes of text (fewer when a
    // NUL comes first; a null text or a length below 1 gives the empty text), terminated. False
    // when memory is exhausted; the field is then missing.
    bool setName(const char* text, int32_t length);
    bool setValue(const char* text, int32_t length);
    // Deep copy of the other's name and value; a missing one stays missing. False when memory is
    // exhausted (what could not be copied is missing).
    bool assign(const ParamInfo& other);

    // Whether the name equals the given one without regard to case; null reads as "".
    bool isNamed(const char* name) const;
    // When the name matches: copies the value into buffer, at most size - 1 bytes, terminated
    // (nothing is written when size <= 0), and returns 1. Otherwise 0 with buffer untouched.
    int32_t getValueIfNamed(const char* name, char* buffer, int32_t size) const;
    // The whole value as a decimal 32-bit number (first character a digit, "+" or "-"; no
    // blanks, no other characters, no overflow): 1 with out set, else 0 with out unchanged.
    int32_t getInt(int32_t& out) const;

private:
    char* name_ = nullptr;
    char* value_ = nullptr;
};

// The parameters in command-line order. The list owns its records.
class ParamList {
public:
    static constexpr int32_t kStep = 100;

    ParamList() : params_(kStep) {}
    ~ParamList() { clear(); }
    ParamList(const ParamList&) = delete;
    ParamList& operator=(const ParamList&) = delete;

    // Destroys every record and frees the storage.
    void clear();

    // Splits the arguments after the program name (UTF-8) into parameters and appends them:
    // "-name=value", "--name=value", "-name value" and "-name= value" all give name = value; a
    // value enclosed in double quotes loses the outer pair. 0, or -1 when an argument is neither
    // a parameter nor the value of a pending one, or when memory runs out; the parameters built
    // up to then stay in the list.
    int32_t parseArguments(const GrowableArray<String>& arguments);

    // The index of the first parameter after position `after` whose name matches without regard
    // to case; -1 when there is none. after = -1 searches from the start; below -1 gives -1.
    int32_t find(const char* name, int32_t after) const;

    int32_t count() const { return params_.count(); }
    // The record at index, or null outside the list.
    ParamInfo* at(int32_t index) { return index >= 0 && index < params_.count() ? params_[index] : nullptr; }
    const ParamInfo* at(int32_t index) const {
        return index >= 0 && index < params_.count() ? params_[index] : nullptr;
    }

private:
    GrowableArray<ParamInfo*> params_;
};
