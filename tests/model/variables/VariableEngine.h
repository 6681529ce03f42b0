// The engine of the variable tests: the recording back end with a captured debug log, and
// access to the members that other parts of the engine fill (the table itself, the embedded
// installers, the exclusions, the description, the front-end and payload settings).
#pragma once

#include <cstdint>
#include <string>

#include "model/Installer.h"
#include "support/strings/CString.h"

#include "model_common/CapturedLog.h"
#include "model_common/RecordingBackEnd.h"

namespace ostra_test {

class VariableEngine : public RecordingBackEnd {
public:
    // Embedded under the alias when one is given.
    explicit VariableEngine(const char* alias = nullptr);

    CapturedLog log;

    int32_t count() const { return variables_.count(); }
    InstallVariable& record(int32_t index) { return variables_[index]; }
    // The names are found by a scan: an entry of the index could not be made.
    bool scansTheTable() const { return variableIndexIncomplete_; }
    // A record appended as it stands, past setVariable's rules; its index.
    int32_t add(const char* name, const char* value, const char* expression = "", int32_t flags = 0,
                const char* defaultValue = "");
    // GetVariable's text into a fresh buffer of size bytes (the text "stale" before the call).
    std::string lookUp(const char* name, int32_t* result = nullptr, int32_t size = 1560);

    // A new installer embedded in this one, owned by it.
    VariableEngine& embed(const char* alias);
    // An empty slot among the embedded installers.
    void embedNothing();

    void exclude(const char* name, int32_t flags);
    void setGraphical(bool graphical) { graphical_ = graphical ? 1 : 0; }
    void setPayloadPath(const char* path) { copyBounded(payloadPath_, path, kPathSize); }
    // The install description parsed from the text; false when the parser refuses it.
    bool describe(const std::string& xml);
};

}  // namespace ostra_test
