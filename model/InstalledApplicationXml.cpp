// What the install description of another installed application says: its action log names the
// description, which is parsed once a run and kept in the installer's document cache under the
// application's name.
#include "model/Installer.h"

#include <cerrno>
#include <new>

#include "model/ActionLogFirstLine.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/ErrorText.h"
#include "support/tutils/files/InstallerFileUtils.h"

namespace {

constexpr const char* kLocation = "Installer::getAppXMLData";

}  // namespace

// Looks the application up in the document cache first and goes through its action log only on a
// miss, so a later call for a cached name opens no file. Both ways end in the same element search.
void Installer::getAppXMLData(ErrorChain** error, const char* application, const char* xmlPath, String* out) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    // Emptied before anything can return, so a caller never finds its old text there after an
    // error or for an application without a log.
    if (out != nullptr) out->assign("");
    if (!documentCache_) {
        documentCache_ = CountedPtr<XmlDocumentCache>(new (std::nothrow) XmlDocumentCache());
        if (!documentCache_) {
            ErrorChain::assign(error, ErrorChain::outOfMemory());
            return;
        }
    }
    if (application == nullptr) return;

    PXML* document = documentCache_->find(application);
    if (document == nullptr) {
        char logPath[InstallerFileUtils::kPathBufferSize];
        // Only 1 counts as found: 0, which the engine's own body gives, ends here with an empty
        // text and no error.
        if (getActionLogPath(application, logPath, sizeof logPath) != 1 || logPath[0] == '\0') return;
        std::FILE* log = InstallerFileUtils::openFile(logPath, "rb");
        if (log == nullptr) {
            // Saved at once, since the calls that build the message may change errno.
            const int32_t number = errno;
            makeError(error, kLocation, number, "Failed opening %s for reading: %s", logPath,
                      crtErrorText(number).text());
            return;
        }
        char descriptionPath[InstallerFileUtils::kPathBufferSize];
        const FirstLineRead read = readFirstLinePath(log, descriptionPath);
        // Closed before the result is examined, so neither failure return below leaves the log
        // open.
        std::fclose(log);
        if (read == FirstLineRead::kFailed) {
            makeError(error, kLocation, -1, "Could not read the installation log file");
            return;
        }
        if (read == FirstLineRead::kTooLong) {
            makeError(error, kLocation, -1, "The installation file name in the action log is longer than %d characters",
                      InstallerFileUtils::kMaxPathCharacters);
            return;
        }
        ScopedErrorChain parse;
        documentCache_->load(parse.out(), application, descriptionPath);
        if (parse) {
            // The wrapping record repeats the code of the parse failure, so a caller sees the
            // cause's number and not a general -1.
            const int32_t code = parse.code();
            wrapError(error, parse.out(), kLocation, code, "Failed parsing installation XML file");
            return;
        }
        document = documentCache_->find(application);
    }

    const char* wanted = xmlPath != nullptr ? xmlPath : "";
    // A document still absent after loading is reported like a missing element.
    const PXMLTag* tag = document != nullptr ? document->GetTag(document->FindPath(wanted, -1, nullptr)) : nullptr;
    if (tag == nullptr) {
        makeError(error, kLocation, -1, "Could not find the requested data in the installation XML file (%s)", wanted);
        return;
    }
    // An element without text is no error: the result stays empty.
    if (out != nullptr && tag->text != nullptr) out->assign(tag->text);
}
