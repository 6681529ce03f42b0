// The engine of the tests of the variables' sources: a back end over a description given as
// text, with its debug log in memory, a command line, embedded installers it owns, and the
// members that the readers fill.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"
#include "support/tutils/process/ParamList.h"

#include "model_common/DescribedBackEnd.h"

namespace ostra_test {

class DefaultsEngine : public DescribedBackEnd {
public:
    explicit DefaultsEngine(const char* alias = nullptr) {
        if (alias != nullptr) embeddedAlias_.assign(alias);
    }

    using Installer::controlVariableNames_;
    using Installer::exclusions_;
    using Installer::openActionLog_;
    using Installer::variables_;

    // The command line after the program's name, as the launcher splits it.
    void commandLine(const std::vector<std::string>& arguments) {
        GrowableArray<String> list;
        for (const std::string& argument : arguments) ASSERT_TRUE(list.append(String(argument.c_str())));
        ASSERT_EQ(parameters.parseArguments(list), 0);
        setCommandLineArguments(&parameters);
    }

    // A new installer embedded under the alias, owned by this one.
    DefaultsEngine& embed(const char* alias) {
        auto* embedded = new DefaultsEngine(alias);
        EXPECT_TRUE(embeddedInstallers_.append(embedded));
        return *embedded;
    }

    // The exclusion list as "name:flags".
    std::vector<std::string> exclusionList() const {
        std::vector<std::string> shown;
        for (const NameFlagPair& entry : exclusions_) {
            shown.push_back(std::string(entry.name.c_str() != nullptr ? entry.name.c_str() : "") + ":" +
                            std::to_string(entry.flags));
        }
        return shown;
    }

    // The variable's value, expression, default and flags, or "<unknown>".
    std::string variable(const char* name) const {
        const int32_t index = findVariable(name);
        if (index < 0) return "<unknown>";
        const InstallVariable& record = variables_[index];
        return std::string(record.value) + "|" + record.expression.c_str() + "|" + record.defaultValue.c_str() + "|" +
               std::to_string(record.flags);
    }

    ParamList parameters;
};

}  // namespace ostra_test
