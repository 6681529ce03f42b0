// An installer for the tests of the expansion, the conditions and the product texts: its
// variables answer from a table, its debug log keeps its lines, and its description is parsed
// from a text the test gives.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/strings/CString.h"

#include "model_common/DescribedBackEnd.h"

namespace model_test {

class TableInstaller : public ostra_test::DescribedBackEnd {
public:
    // Exact names; a name that is not here is unknown (-1, the buffer untouched).
    std::map<std::string, std::string> variables;

    int32_t GetVariable(const char* name, char* buffer, int32_t size) override {
        calls.note("GetVariable", name);
        auto found = variables.find(name != nullptr ? name : "");
        if (name == nullptr || *name == '\0' || found == variables.end()) return -1;
        if (buffer != nullptr && size > 0) copyBounded(buffer, found->second.c_str(), size);
        return 0;
    }

    using Installer::payload_;

    const char* conditionBuffer() const { return conditionBuffer_.get(); }
    int32_t conditionBufferSize() const { return conditionBufferSize_; }
};

}  // namespace model_test
