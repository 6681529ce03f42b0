// The payload offset field. Packaging finds it by its marker, which must therefore occur in the
// executable once only: here, as the field's initial bytes, and in no literal of the code.
#include "launcher/PayloadOffset.h"

namespace {

// Writable initialised data, so that it lands in the file where packaging can patch it. The
// marker is spelled out as characters: a string literal of it could be placed in the file a
// second time.
char payloadOffsetField[kPayloadOffsetFieldSize] = {'_', 'B', 'I', 'N', 'A', 'R', 'Y', 'I', 'M', 'A',
                                                    'G', 'E', 'O', 'F', 'F', 'S', 'E', 'T', '_', '\0'};

// Read through volatile accesses: the compiler sees only the unpatched field and would otherwise
// be free to decide at build time that it never changes.
const volatile unsigned char* field() {
    return reinterpret_cast<const volatile unsigned char*>(payloadOffsetField);
}

}  // namespace

bool hasPatchedPayloadOffset() {
    const volatile unsigned char* bytes = field();
    return !(bytes[0] == '_' && bytes[1] == 'B' && bytes[2] == 'I' && bytes[3] == 'N');
}

uint32_t patchedPayloadOffset() {
    const volatile unsigned char* bytes = field();
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

char* payloadOffsetFieldForTests() {
    return payloadOffsetField;
}
