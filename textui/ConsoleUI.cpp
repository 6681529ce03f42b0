#include "textui/ConsoleUI.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/Environment.h"
#include "host/Time.h"
#include "model/Installer.h"
#include "model/dialogs/DialogButtonDesc.h"
#include "model/dialogs/DialogDesc.h"
#include "model/dialogs/DialogTriggerDesc.h"
#include "payload/PayloadData.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/MessageList.h"
#include "support/strings/CString.h"
#include "support/strings/CharSet.h"
#include "support/strings/String.h"
#include "support/strings/StringPair.h"
#include "support/strings/TextSplitting.h"
#include "support/tutils/console/ConsolePrint.h"
#include "textui/ConsoleField.h"
#include "textui/HtmlText.h"
#include "textui/markup/InstallerPlainTextTranslator.h"
#include "textui/markup/MarkupParser.h"
#include "textui/markup/TranslatorOptions.h"
#include "textui/rtf/RtfToText.h"

namespace {

// The colour switch of the messages: -1 not read yet, else 0 or 1. Read at the first message
// and kept for the rest of the process.
std::atomic<int> colourSwitch{-1};

bool coloursOn() {
    int state = colourSwitch.load(std::memory_order_relaxed);
    if (state < 0) {
        std::optional<std::string> value = host::getEnv("OSTRA_INSTALLER_COLOR_OUTPUT");
        int number = 1;
        state = value && std::sscanf(value->c_str(), "%i", &number) == 1 && number == 0 ? 0 : 1;
        colourSwitch.store(state, std::memory_order_relaxed);
    }
    return state == 1;
}

const char* colourOf(int32_t kind) {
    switch (kind) {
        case InstallerUI::kMessageInformation: return TUTILS_COLOR_GREEN;
        case InstallerUI::kMessageWarning: return TUTILS_COLOR_YELLOW;
        case InstallerUI::kMessageError: return TUTILS_COLOR_RED;
        default: return TUTILS_COLOR_RESET;
    }
}

// The blanks that wipe a progress line.
constexpr int kProgressLineWidth = 78;
// What quiet mode keeps of a page's log lines for a hold.
constexpr size_t kPageLogLimit = 64 * 1024;
// The banner of dialog 0, each line 31 characters.
constexpr const char* kBannerRule = "*******************************\n";
constexpr const char* kInstallerBanner = "* Ostra Group installer       *\n";
constexpr const char* kUninstallerBanner = "* Ostra Group uninstaller     *\n";
// A console this low has no room for a page between two prompts.
constexpr int kLowestPagedHeight = 2;
// What the front end's exit-confirmation page's button does: the exit confirmed without a
// question.
constexpr const char* kExitConfirmedAction = "ExitConfirmed";

// What a Text control may print: printable bytes and white space; escape sequences and other
// control characters of an expanded variable are dropped.
CharSet printableText() {
    CharSet set = getPrintableCharSet();
    set.addAll(" \t\n\r\v\f");
    return set;
}

// Whether the Details of a rich-text control name the markup key, with or without a value,
// among its ";"-separated settings.
bool namesMarkup(const char* details) {
    GrowableArray<StringPair> settings;
    splitKeyValueList(details, settings, ";", '=', 0);
    for (const StringPair& setting : settings) {
        if (equalsIgnoringCase(setting.first.text(), ConsoleUI::kMarkupKey)) return true;
    }
    return false;
}

// A button's label as the wizard shows it: without the "&" that marks its key ("&&" is one "&").
std::string shownLabel(const char* label) {
    std::string shown;
    for (const char* p = label != nullptr ? label : ""; *p != '\0'; ++p) {
        if (*p == '&' && p[1] != '\0') ++p;
        shown += *p;
    }
    return shown;
}

// A plain text as the console prints it: without a byte-order mark, its line ends (CR LF, CR, a
// form feed's page break) as line feeds, and no control character but the tab.
std::string shownPlainText(const char* text) {
    if (std::strncmp(text, "\xEF\xBB\xBF", 3) == 0) text += 3;
    std::string shown;
    shown.reserve(std::strlen(text));
    for (const char* p = text; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\r') {
            if (p[1] != '\n') shown += '\n';
        } else if (c == '\n' || c == '\f') {
            shown += '\n';
        } else if (c == '\t' || (c >= 0x20 && c != 0x7F)) {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

}  // namespace

ConsoleUI::ConsoleUI(int32_t uninstallMode, int32_t ignoreErrors, int32_t quiet)
    : GenericUI(uninstallMode, ignoreErrors), quiet_(quiet) {}

ConsoleUI::~ConsoleUI() = default;

void ConsoleUI::resetColourSwitch() { colourSwitch.store(-1, std::memory_order_relaxed); }

int32_t ConsoleUI::startDialogs() {
    walkResult_ = walkPages();
    return walkResult_;
}

bool ConsoleUI::stopRequested() {
    if (installer_ == nullptr) return false;
    if (installer_->IsExitConfirmed() != 0) return true;
    if (inputProvider_ == nullptr || !inputProvider_->aborted()) return false;
    installer_->DoButtonAction(this, kExitConfirmedAction);
    return true;
}

int32_t ConsoleUI::walkPages() {
    if (installer_ == nullptr) return -1;
    Installer& engine = *installer_;
    pageLog_.clear();
    (void)engine.StartDialogs(this);
    if (stopRequested()) return kWalkCancelled;
    int32_t result = 0;
    while (engine.IsFinished() == 0 && result == 0) {
        DialogDesc* page = engine.GetDialog(engine.GetCurrentDialog(), engine.GetCurrentSubDialog());
        if (page != nullptr && engine.CheckDialogCondition(this) != 2 &&
            (page->specialFlags & kSpecialAutomated) != 0)
            holdPage();
        pageLog_.clear();
        // Ctrl+C confirms the exit from the console control thread: a hold ends then, and the
        // page that still does not hold is not left.
        if (stopRequested()) return kWalkCancelled;
        if (!awaitForwardButton()) {
            if (stopRequested()) return kWalkCancelled;
            result = kWalkFailed;
            break;
        }
        result = engine.ShiftDialogNext(this, 1);
        // A page entered again by the move has logged all it logs.
        endRepeat();
        if (stopRequested()) return kWalkCancelled;
    }
    // A page that refused the move says why.
    if (result != 0) showPageLog();
    // The walk ran off its last dialog, or a step failed: never a success.
    if (result == 0 && engine.HasErrors() != 0) return kWalkFailed;
    return result;
}

bool ConsoleUI::holds(const char* condition) {
    return condition == nullptr || condition[0] == '\0' || installer_->EvaluateCondition(condition) != 0;
}

const DialogButtonDesc* ConsoleUI::forwardButton(int32_t dialog, int32_t sub) {
    Installer& engine = *installer_;
    // The passes in order: a Default button that is shown, any that is shown, any.
    for (int32_t pass = 0; pass < 3; ++pass) {
        for (int32_t page : {-1, sub}) {
            const int32_t count = engine.GetButtonCount(dialog, page);
            for (int32_t index = 0; index < count; ++index) {
                const DialogButtonDesc* button = engine.GetButton(dialog, index, page);
                if (button == nullptr || button->dialogShift <= 0) continue;
                if (pass == 0 && (button->flags & DialogButtonDesc::kDefaultButton) == 0) continue;
                if (pass < 2 && !holds(button->condition)) continue;
                return button;
            }
            if (sub < 0) break;
        }
    }
    return nullptr;
}

bool ConsoleUI::awaitForwardButton() {
    Installer& engine = *installer_;
    const int32_t dialog = engine.GetCurrentDialog();
    const int32_t sub = engine.GetCurrentSubDialog();
    // A finishing page ends the run whatever its buttons say.
    for (int32_t page : {-1, sub}) {
        const DialogDesc* record = engine.GetDialog(dialog, page);
        if (record != nullptr && (record->specialFlags & kSpecialFinish) != 0) return true;
        if (sub < 0) break;
    }
    // An unattended run's options are its answers: its pages move on as they stand.
    if (inputProvider_ == nullptr || inputProvider_->unattended()) return true;
    for (;;) {
        const DialogButtonDesc* button = forwardButton(dialog, sub);
        if (button == nullptr || (holds(button->condition) && holds(button->enableCondition))) return true;
        console_->print("The button \"%s\" cannot be pressed: its condition does not hold.\n",
                        shownLabel(button->label.c_str()).c_str());
        console_->flush();
        // A page without a field to answer can never be left; the end of the input cancels.
        if (!inputProvider_->askAgain()) return false;
        if (askFields(dialog, sub) <= 0 || stopRequested()) return false;
    }
}

void ConsoleUI::showPageLog() {
    if (quiet_ != 0 && !pageLog_.empty()) {
        console_->write(pageLog_);
        console_->flush();
    }
    pageLog_.clear();
}

void ConsoleUI::holdPage() {
    Installer& engine = *installer_;
    if (engine.CheckDialogCondition(this) != 0) return;
    // A held page says why even in quiet mode: the run waits for the user to act.
    showPageLog();
    do {
        if (stopRequested()) return;
        host::sleepMilliseconds(kAutomatedPollMilliseconds);
    } while (engine.CheckDialogCondition(this) == 0);
}

void ConsoleUI::endDialogs() {
    endRepeat();
    clearProgressLine();
    if (installer_ != nullptr && installer_->IsFinished() == 0 &&
        (installer_->IsExitConfirmed() != 0 || (inputProvider_ != nullptr && inputProvider_->aborted())))
        storeCancelledExitCode();
    if (inputProvider_ == nullptr) return;
    // A run the user cancelled, or whose last move was refused, has not succeeded, though no
    // step may have failed.
    const bool failed = walkResult_ != 0 ||
                        (installer_ != nullptr && (installer_->HasErrors() != 0 || installer_->IsExitConfirmed() != 0));
    if (failed && installer_ != nullptr && installer_->messageList() != nullptr)
        inputProvider_->reportFailures(*installer_->messageList());
    inputProvider_->finish(failed);
}

int32_t ConsoleUI::showDialog(int32_t dialog) {
    if (dialog == 0 && quiet_ == 0) {
        console_->write(kBannerRule);
        console_->write(uninstallMode_ != 0 ? kUninstallerBanner : kInstallerBanner);
        console_->write(kBannerRule);
        console_->flush();
    }
    return showSubDialog(dialog, -1);
}

int32_t ConsoleUI::showSubDialog(int32_t dialog, int32_t sub) {
    if (installer_ == nullptr) return 0;
    Installer& engine = *installer_;
    if (page_.dialog != dialog || page_.sub != sub) {
        endRepeat();
        page_ = PageState();
        page_.dialog = dialog;
        page_.sub = sub;
    } else {
        beginRepeat();
    }
    const DialogDesc* record = engine.GetDialog(dialog, sub);
    page_.hasCondition = record != nullptr && record->conditionObject;
    const bool printing = quiet_ == 0 || page_.hasCondition;

    progressWasOn_ = progressLine_ != 0;
    const int32_t count = engine.GetControlCount(dialog, sub);
    if (count > 0 && page_.handled.size() < static_cast<size_t>(count)) page_.handled.resize(static_cast<size_t>(count));
    for (int32_t index = 0; index < count; ++index) {
        if (page_.handled[static_cast<size_t>(index)]) continue;
        if (stopRequested()) break;
        const DialogControlDesc* control = engine.GetControl(dialog, index, sub);
        if (control == nullptr) continue;
        if (showControl(*control, printing)) page_.handled[static_cast<size_t>(index)] = true;
    }
    if (!stopRequested()) (void)askPageFields(dialog, sub);
    // An answer aborted at the last prompt confirms the exit before the engine goes on.
    (void)stopRequested();
    return 0;
}

bool ConsoleUI::showControl(const DialogControlDesc& control, bool printing) {
    Installer& engine = *installer_;
    switch (control.type) {
        case kControlText:
            if (!printing) return false;
            if (control.condition[0] != '\0' && engine.EvaluateCondition(control.condition) == 0) return false;
            if (progressWasOn_) clearProgressLine();
            printText(control.text());
            if (progressWasOn_) progressLine_ = 1;
            return true;
        case kControlRichEditText:
            // A malformed condition (-1) shows the text.
            if (!printing || engine.EvaluateCondition(control.condition) == 0) return false;
            return printAliasText(control, namesMarkup(control.details) ? TextKind::Markup : TextKind::Rtf);
        case kControlHtmlEditText:
        case kControlPlainEditText:
            // A malformed condition hides these. Their files are shown like a rich text's: a
            // licence in one is the user's to read on the console as in the wizard.
            if (engine.EvaluateCondition(control.condition) <= 0 || !printing) return false;
            if (namesMarkup(control.details)) return printAliasText(control, TextKind::Markup);
            return printAliasText(control, control.type == kControlHtmlEditText ? TextKind::Html : TextKind::Plain);
        default:
            return quiet_ == 0;
    }
}

void ConsoleUI::printText(const char* text) {
    if (text == nullptr || text[0] == '\0') return;
    String expanded;
    (void)installer_->ExpandToString(text, &expanded, 0);
    StringBuilder shown(StringBuilder::kDefaultBlockSize, 0.0f);
    shown.appendFiltered(expanded.text(), printableText(), '\0');
    console_->print("%s\n", shown.c_str() != nullptr ? shown.c_str() : "");
    console_->flush();
}

bool ConsoleUI::printAliasText(const DialogControlDesc& control, TextKind kind) {
    if (inputProvider_ != nullptr) inputProvider_->pause(kContinuePrompt);
    if (stopRequested()) return false;
    if (progressWasOn_) clearProgressLine();
    PayloadData data;
    ScopedErrorChain error;
    installer_->GetAliasData(error.out(), control.text() != nullptr ? control.text() : "", &data);
    // The payload's bytes end in a NUL. A text that cannot be had is not shown.
    HeapBlock<uint8_t> bytes(data.buffer);
    if (!error && bytes != nullptr) {
        const char* text = reinterpret_cast<const char*>(bytes.get());
        RtfToText converter;
        switch (kind) {
            case TextKind::Markup:
                printRichText(text);
                break;
            case TextKind::Rtf:
                if (const char* converted = converter.convert(text, RtfToText::kModeConsole, consoleWidth() - 2))
                    printPaged(converted);
                break;
            case TextKind::Plain:
            case TextKind::Html: {
                const std::string plain = shownPlainText(kind == TextKind::Html ? htmlToText(text).c_str() : text);
                if (const char* wrapped = converter.wrap(plain.c_str(), consoleWidth() - 2)) printPaged(wrapped);
                break;
            }
        }
    }
    if (progressWasOn_) progressLine_ = 1;
    return true;
}

int32_t ConsoleUI::consoleWidth() {
    int width = 0;
    int height = 0;
    return console_->size(width, height) ? width : kDefaultWidth;
}

void ConsoleUI::printRichText(const char* text) {
    if (text == nullptr) return;
    MarkupOptions options;
    options.flags = MarkupOptions::kListsKeepParagraph | MarkupOptions::kLetteredItems;
    options.blanksPerLevel = 4;
    options.joinCharacter = ' ';
    MarkupParser parser(options);
    MarkupResult result;
    if (parser.parse(result, text).status != 0) return;
    int32_t width = consoleWidth() - 2;
    if (width < kDefaultWidth) width = kDefaultWidth;
    // One translator per text: it keeps what it wrote.
    InstallerPlainTextTranslator translator(TextLayoutOptions{
        TextLayoutOptions::kIndentItems | TextLayoutOptions::kWrap | TextLayoutOptions::kLineBuffer, ' ', '-', 2,
        width});
    parser.translate(translator);
    printPaged(translator.c_str());
}

void ConsoleUI::printPaged(const char* text) {
    if (text == nullptr || stopRequested()) return;
    pageBuilder_.clear();
    int width = 0;
    int height = 0;
    if (!console_->size(width, height) || height <= kLowestPagedHeight) {
        console_->write(text);
        console_->flush();
        return;
    }
    bool stoppedPaging = false;
    int64_t lines = 0;
    const char* rest = text;
    for (const char* lineFeed = std::strchr(rest, '\n'); lineFeed != nullptr; lineFeed = std::strchr(rest, '\n')) {
        pageBuilder_.appendN(rest, lineFeed - rest);
        rest = lineFeed;
        // The lines are counted over the whole text, on across a change of the console's height:
        // a pause comes where their count is a multiple of the page the console has.
        if (++lines % (height - kLowestPagedHeight) == 0 && quiet_ == 0) {
            // The line feed that fills the page begins the next one: the prompt has its own.
            console_->write(pageBuilder_.c_str() != nullptr ? pageBuilder_.c_str() : "");
            pageBuilder_.clear();
            if (inputProvider_ != nullptr) inputProvider_->pause(kNextPagePrompt);
            console_->write("\n\n\n");
            console_->flush();
            // The next pause is by the height the console has now.
            if (!console_->size(width, height) || height <= kLowestPagedHeight) stoppedPaging = true;
            if (stopRequested()) return;
            if (stoppedPaging) break;
        }
        pageBuilder_.appendChar('\n');
        ++rest;
    }
    pageBuilder_.append(rest);
    console_->write(pageBuilder_.c_str() != nullptr ? pageBuilder_.c_str() : "");
    pageBuilder_.clear();
    // The last pause goes by the text's length, not by its lines, and comes in quiet mode too;
    // an empty text (length - 1 is -1) gets it as well.
    const int64_t length = static_cast<int64_t>(std::strlen(text));
    if (!stoppedPaging && (length - 1) % (height - kLowestPagedHeight) != 0) {
        if (inputProvider_ != nullptr) inputProvider_->pause(kNextPagePrompt);
        console_->write("\n\n\n");
    }
    console_->flush();
}

int32_t ConsoleUI::askDialogFields(int32_t dialog) { return askPageFields(dialog, -1); }

int32_t ConsoleUI::askPageFields(int32_t dialog, int32_t sub) { return askFields(dialog, sub) < 0 ? -1 : 0; }

int32_t ConsoleUI::askFields(int32_t dialog, int32_t sub) {
    if (inputProvider_ == nullptr || installer_ == nullptr) return -1;
    Installer& engine = *installer_;
    int32_t asked = 0;
    const int32_t count = engine.GetFieldCount(dialog, sub);
    for (int32_t index = 0; index < count; ++index) {
        if (stopRequested()) break;
        const DialogFieldDesc* field = engine.GetField(dialog, index, sub);
        if (field == nullptr) continue;
        std::unique_ptr<ConsoleInterface::ConsoleField> prompt = ConsoleInterface::makeConsoleField(field->type);
        if (prompt == nullptr) continue;
        const int32_t answered = prompt->ask(*field, *inputProvider_, engine);
        // An aborted answer runs no trigger: the run stops.
        if (stopRequested()) break;
        if (answered != 1) continue;
        // The disk-space field shows its figures and takes no answer.
        if (field->type != kFieldDiskSpace) ++asked;
        if ((engine.GetVariableDependencies(field->variable, dialog, sub) & InstallExchangeInfo::kDependsFields) != 0)
            engine.EvaluateTriggers(this, kTriggerOnFieldChange, dialog, sub);
    }
    return asked;
}

bool ConsoleUI::confirmCancel() {
    if (installer_ == nullptr) return false;
    const int32_t state = installer_->GetState();
    const bool refused = state == InstallExchangeInfo::kStateOperation || state == InstallExchangeInfo::kStateBusy;
    String text;
    int32_t skip = 0;
    // During the start-up the main thread is still reading the description and the variables
    // that the abort texts are made of.
    if (inputProvider_ != nullptr) (void)installer_->GetAbortMessage(&text, state, &skip);
    bool aborted = false;
    if (skip != 0) {
        aborted = !refused;
    } else if (text.length() > 0) {
        console_->print("%s\n", text.c_str());
        aborted = !refused;
    } else if (state == InstallExchangeInfo::kStateOperation) {
        console_->write("\n[CTRL-C] The installation is running and can not be aborted!\n");
    } else if (state == InstallExchangeInfo::kStateBusy) {
        console_->write("\n[CTRL-C] The installer is busy and cannot be interrupted\n");
    } else {
        console_->write("\n[CTRL-C] Aborting installation...\n");
        aborted = true;
    }
    if (aborted && inputProvider_ != nullptr) inputProvider_->abort();
    console_->flush();
    return aborted;
}

int32_t ConsoleUI::setProgress(int32_t percent) {
    progress_ = percent;
    return 0;
}

int32_t ConsoleUI::setStatusText(const char* text) {
    if (quiet_ != 0) return 0;
    (void)copyBounded(statusText_, text != nullptr ? text : "", kStatusTextSize);
    const size_t length = std::strlen(statusText_);
    if (length > 0 && statusText_[length - 1] == '\n') statusText_[length - 1] = '\0';
    if (progressLine_ == 0) {
        console_->print("%s\n", statusText_);
        console_->flush();
    }
    return 0;
}

int32_t ConsoleUI::appendLog(const char* text, bool) {
    if (text == nullptr) return 0;
    if (quiet_ == 0) {
        printLogLine(text);
    } else if (pageLog_.size() < kPageLogLimit) {
        // The few lines of why a page holds are kept; a long operation's are not.
        pageLog_.append(text).push_back('\n');
    }
    return 0;
}

void ConsoleUI::clearLog() { pageLog_.clear(); }

void ConsoleUI::printLogLine(const char* text) {
    PageState& page = page_;
    if (!page.earlier.empty()) {
        if (page.earlier[page.repeated] == text) {
            // On the screen already, where the page printed it before.
            ++page.repeated;
            keepLogLine(text);
            if (page.repeated == page.earlier.size()) page.earlier.clear();
            return;
        }
        // What the page logs has changed: the lines held back belong to it.
        endRepeat();
    }
    console_->print("%s\n", text);
    keepLogLine(text);
}

void ConsoleUI::keepLogLine(const char* text) {
    PageState& page = page_;
    if (!page.loggedWhole) return;
    const size_t length = std::strlen(text);
    if (page.loggedBytes + length > kPageLogLimit) {
        // A long operation's lines: the page printed too much to compare with.
        page.loggedWhole = false;
        page.logged.clear();
        return;
    }
    page.logged.emplace_back(text, length);
    page.loggedBytes += length;
}

void ConsoleUI::beginRepeat() {
    endRepeat();
    PageState& page = page_;
    if (quiet_ == 0 && page.loggedWhole && !page.logged.empty()) {
        page.earlier = std::move(page.logged);
        page.repeated = 0;
    }
    page.logged.clear();
    page.loggedBytes = 0;
    page.loggedWhole = true;
}

void ConsoleUI::endRepeat() {
    PageState& page = page_;
    if (page.earlier.empty()) return;
    for (size_t i = 0; i < page.repeated; ++i) console_->print("%s\n", page.earlier[i].c_str());
    page.earlier.clear();
}

int32_t ConsoleUI::messageBox(const char* text, int32_t type) {
    if (text == nullptr || text[0] == '\0') return 0;
    if (quiet_ != 0) return 1;
    console_->write("\n");
    InputProvider* provider = inputProvider_.get();
    int32_t answer = 0;
    int32_t result = 1;
    switch (type) {
        case kMessageBoxOkCancel:
            answer = provider != nullptr ? provider->getYesNo(text, 0, "OK", "Cancel", true, true) : -1;
            result = answer == 0 || answer == -1 ? 1 : 0;
            break;
        case kMessageBoxOk:
            if (provider != nullptr) provider->showMessage(text);
            result = 0;
            break;
        case kMessageBoxYesNo:
            answer = provider != nullptr ? provider->getYesNo(text, 0, "yes", "no", false, false) : -1;
            result = answer == 0 || answer == -1 ? 1 : 0;
            break;
        default:
            break;
    }
    // An aborted answer confirms the exit before the engine acts on it.
    (void)stopRequested();
    return result;
}

int32_t ConsoleUI::beginProgress() {
    progressLine_ = 1;
    return 0;
}

int32_t ConsoleUI::endProgress() {
    clearProgressLine();
    return 0;
}

int32_t ConsoleUI::isGraphical() { return 0; }
const char* ConsoleUI::getName() { return "ConsoleUI"; }

void ConsoleUI::showMessage(const char* text, const char* title, int32_t kind, int32_t flags) {
    if (text == nullptr || text[0] == '\0') return;
    title = messageTitle(title, kind, flags);
    StringBuilder message(512, 0.0f);
    if (title != nullptr) {
        message.append(colourOf(kind)).appendChar('[').append(title).appendChar(']');
        message.append(TUTILS_COLOR_RESET).appendChar('\n');
    }
    message.append(text).appendChar('\n');
    console_->writeColoured(coloursOn(), message.c_str());
    console_->flush();
}

void ConsoleUI::clearProgressLine() {
    if (quiet_ != 0) return;
    progressLine_ = 0;
    console_->print("\r%*s\r", kProgressLineWidth, "");
    console_->flush();
    console_->write("\n");
}
