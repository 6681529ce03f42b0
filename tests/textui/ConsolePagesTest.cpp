// The console's pages against a real engine: the texts a page prints (plain, RTF and markup),
// which controls count as handled when the page is shown again, the fields it asks and the
// triggers their answers run, the banner, and the walk from page to page.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/WordProcessorLicence.h"
#include "model/dialogs/DialogDesc.h"
#include "model/dialogs/DlgCondition.h"
#include "support/containers/CountedPtr.h"
#include "textui/ConsoleUI.h"

#include "textui/DescribedPages.h"
#include "textui/FakeConsole.h"
#include "textui/InteractiveConsole.h"
#include "textui/ScriptedProvider.h"

namespace {

using ostra_test::DescribedPages;
using ostra_test::FakeConsole;
using ostra_test::InteractiveConsole;
using ostra_test::ScriptedConsole;
using ostra_test::ScriptedProvider;

using Lines = std::vector<std::string>;

class Holds : public DlgCondition {
public:
    int32_t check(Installer*, InstallerUI*) override { return 1; }
};

const std::string kClearedLine = "\r" + std::string(78, ' ') + "\r\n";

int32_t count(const std::string& text, const std::string& part) {
    int32_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
    return found;
}

// The lines of a text, without their line feeds.
Lines linesOf(const std::string& text) {
    Lines lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// A front end with a scripted provider over a scripted console, driving a real engine().
class ConsolePages : public ::testing::Test {
protected:
    // The front end, quiet or not, in install or uninstall mode; the provider is new.
    void use(int32_t quiet, int32_t uninstall = 0) {
        ui = std::make_unique<ScriptedConsole>(uninstall, quiet);
        ui->setConsoleIO(console);
        ui->setInstaller(&engine());
        provider = &ui->script();
    }
    // A new engine over the dialogs, and a new front end.
    ::testing::AssertionResult load(const std::string& dialogs, int32_t quiet = 0) {
        engine_ = std::make_unique<DescribedPages>();
        use(quiet);
        return engine_->load("<Dialogs>" + dialogs + "</Dialogs>");
    }
    void SetUp() override { console.setSize(80, 1000); }
    // What showing the page printed.
    std::string show(int32_t dialog = 0) {
        console.clearOutput();
        EXPECT_EQ(ui->showSubDialog(dialog, -1), 0);
        return console.output();
    }
    DescribedPages& engine() { return *engine_; }

    std::unique_ptr<DescribedPages> engine_;
    FakeConsole console;
    std::unique_ptr<ScriptedConsole> ui;
    ScriptedProvider* provider = nullptr;
};

TEST_F(ConsolePages, APageShownAgainPrintsItsTextsOnceAndAsksItsFieldsAgain) {
    ASSERT_TRUE(load(R"(<Welcome>
        <Text>First</Text>
        <Text Condition="0">Hidden</Text>
        <Image/>
        <Text>Last</Text>
        <Field Type="EditBox" Label="Name">NAME</Field>
        <Field Type="InstallParameter" Content="EditBox">OTHER</Field>
      </Welcome>)"));
    EXPECT_EQ(show(), "First\nLast\n");
    EXPECT_EQ(show(), "") << "every control was handled, the hidden one before the last too";
    EXPECT_EQ(provider->calls.of("getString"), (Lines{"getString(Name)", "getString(Name)"}))
        << "the fields are asked each time; an InstallParameter field never on the console";

    // Another page, then the first again: it is new once more.
    ASSERT_TRUE(engine().dialogs_.append(DialogDesc(engine().dialogs_[0])));
    EXPECT_EQ(show(1), "First\nLast\n");
    EXPECT_EQ(show(0), "First\nLast\n");
}

TEST_F(ConsolePages, AControlNotHandledIsTriedAgainWhenThePageIsShownAgain) {
    // SHOW is expanded into each condition; a malformed condition (-1) shows a rich text but
    // hides the markup-only controls.
    constexpr const char* kMalformed = "'a' = 'b'";
    struct Case {
        const char* name;
        const char* control;
        const char* first;  // SHOW's value for the first showing
        bool printedFirst;
        bool printedAgain;  // SHOW is 1 for the second showing
    } cases[] = {
        {"a text whose condition fails", R"(<Text Condition="[SHOW]">T</Text>)", "0", false, true},
        {"a text whose condition holds", R"(<Text Condition="[SHOW]">T</Text>)", "1", true, false},
        {"a rich text, condition malformed", R"(<RichEditText Condition="[SHOW]">doc</RichEditText>)", kMalformed,
         true, false},
        {"a rich text, condition 0", R"(<RichEditText Condition="[SHOW]">doc</RichEditText>)", "0", false, true},
        {"an HTML text, condition malformed",
         R"(<HtmlEditText Condition="[SHOW]" Details="OstraMarkdown">doc</HtmlEditText>)", kMalformed, false, true},
        {"an HTML text that is no markup", R"(<HtmlEditText Condition="[SHOW]" Details="x">doc</HtmlEditText>)", "1",
         true, false},
        {"a plain text that is no markup, condition 0", R"(<PlainEditText Condition="[SHOW]">doc</PlainEditText>)",
         "0", false, true},
        {"a plain-text control, condition holds",
         R"(<PlainEditText Condition="[SHOW]" Details="OstraMarkdown">doc</PlainEditText>)", "1", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(std::string("<Welcome>") + c.control + "</Welcome>"));
        engine().payload["doc"] = "T";
        ASSERT_EQ(engine().setVariable("SHOW", c.first, "", 0, ""), 0);
        EXPECT_EQ(show().rfind("T\n", 0) == 0, c.printedFirst) << console.output();
        ASSERT_EQ(engine().SetVariable("SHOW", "1"), 0);
        EXPECT_EQ(show().rfind("T\n", 0) == 0, c.printedAgain) << console.output();
    }
}

TEST_F(ConsolePages, ATextIsExpandedAndLosesItsControlCharacters) {
    ASSERT_TRUE(load("<Welcome><Text>Hello\t[NAME]\\nnext &lt;[UNKNOWN]&gt;</Text><Text></Text></Welcome>"));
    ASSERT_EQ(engine().setVariable("NAME", "\x1b[1mBob\x1b[0m\a", "", InstallVariable::kVerbatim, ""), 0);
    EXPECT_EQ(show(), "Hello\t[1mBob[0m\r\nnext <[UNKNOWN]>\n")
        << "the escape and bell go, the tab and the CR LF of \\n stay, an unknown name stays as written; an empty "
           "text prints nothing";
}

TEST_F(ConsolePages, ATextClearsTheProgressLineAndLeavesItOn) {
    ASSERT_TRUE(load("<Welcome><Text>One</Text><Text>Two</Text></Welcome>"));
    EXPECT_EQ(ui->beginProgress(), 0);
    EXPECT_EQ(show(), kClearedLine + "One\n" + kClearedLine + "Two\n");
    EXPECT_TRUE(ui->progressLineOn());
    // Off, the texts print as they are.
    EXPECT_EQ(ui->endProgress(), 0);
    ASSERT_TRUE(engine().dialogs_.append(DialogDesc(engine().dialogs_[0])));
    EXPECT_EQ(show(1), "One\nTwo\n");
    EXPECT_FALSE(ui->progressLineOn());
}

TEST_F(ConsolePages, TheDetailsOfARichTextChooseMarkupOrRtf) {
    // As markup the heading loses its marker; the RTF converter keeps the text and drops its line
    // ends; a plain text is shown as it is. Each is followed by the blank lines of the last pause.
    struct Case {
        const char* control;
        const char* details;
        bool markup;
    } cases[] = {
        {"RichEditText", "oStRaMaRkDoWn", true},
        {"RichEditText", "OstraMarkdown;font-size=+2", true},
        {"RichEditText", "HAlign=center;OstraMarkdown=1", true},
        {"RichEditText", "x", false},
        {"RichEditText", "", false},
        {"RichEditText", "OstraMarkdownX", false},
        {"HtmlEditText", "ostramarkdown", true},
        {"PlainEditText", "font-size=+2; OstraMarkdown", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.details);
        ASSERT_TRUE(load(std::string("<Welcome><") + c.control + " Details=\"" + c.details + "\">doc</" + c.control +
                         "></Welcome>"));
        engine().payload["doc"] = "# Title\nSome text.";
        std::string printed = show();
        const bool rich = std::string(c.control) == "RichEditText";
        if (c.markup) {
            EXPECT_EQ(printed, "Title\n\n\nSome text.\n\n\n\n");
        } else if (rich) {
            EXPECT_EQ(printed, "# TitleSome text.\n\n\n\n");
        } else {
            EXPECT_EQ(printed, "# Title\nSome text.\n\n\n\n");
        }
        EXPECT_EQ(provider->calls.of("pause").size(), 2u) << "Press Enter first, then the end of the text's only page";
    }
}

TEST_F(ConsolePages, RichTextsThatCannotBeShownLetThePageGoOn) {
    ASSERT_TRUE(load(R"(<Welcome>
        <RichEditText>missing</RichEditText>
        <RichEditText Details="OstraMarkdown">bad</RichEditText>
        <RichEditText>unbalanced</RichEditText>
        <Text>After</Text>
      </Welcome>)"));
    engine().payload["bad"] = "5 ** 2";
    engine().payload["unbalanced"] = "{\\rtf1 open";
    EXPECT_EQ(show(), "After\n") << "a missing file, markup that does not parse and broken RTF print nothing";
    EXPECT_EQ(provider->calls.of("pause").size(), 3u);
    engine().payload["missing"] = "{\\rtf1 now there}";
    EXPECT_EQ(show(), "") << "each was handled, and is not tried again";
}

TEST_F(ConsolePages, TheWrapWidthFollowsTheConsole) {
    // The RTF wrap justifies lines of words to the whole width; the markup wrap cuts a word
    // wider than the width into pieces of the width.
    std::string words;
    for (int i = 0; i < 80; ++i) words += "abc ";
    struct Case {
        int width;  // -1: no console
        size_t rtf;
        size_t markup;
    } cases[] = {{100, 98, 98}, {-1, 78, 80}, {60, 58, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_TRUE(load("<Welcome><RichEditText>rtf</RichEditText>"
                         "<RichEditText Details='OstraMarkdown'>markup</RichEditText></Welcome>"));
        engine().payload["rtf"] = "{\\rtf1 " + words + "\\par}";
        engine().payload["markup"] = std::string(250, 'x');
        if (c.width < 0)
            console.setNoConsole();
        else
            console.setSize(c.width, 1000);
        const Lines lines = linesOf(show());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].size(), c.rtf) << lines[0];
        size_t cut = 0;
        while (cut < lines.size() && lines[cut].rfind("xx", 0) != 0) ++cut;
        ASSERT_LT(cut, lines.size());
        EXPECT_EQ(lines[cut].size(), c.markup);
    }
}

TEST_F(ConsolePages, AWordProcessorsLicenceShowsEveryWordPageByPage) {
    ASSERT_TRUE(load("<Welcome><RichEditText>licence</RichEditText></Welcome>"));
    engine().payload["licence"] = ostra_test::kWordProcessorLicence;
    console.setSize(40, 6);  // pages of 4 lines, wrapped to 38 columns
    const std::string printed = show();
    std::istringstream shown(printed);
    std::istringstream expected(ostra_test::kWordProcessorLicenceWords);
    EXPECT_EQ(Lines(std::istream_iterator<std::string>(shown), {}),
              Lines(std::istream_iterator<std::string>(expected), {}))
        << printed;
    for (const std::string& line : linesOf(printed)) EXPECT_LE(line.size(), 38u) << line;
    EXPECT_GE(provider->calls.of("pause").size(), 3u) << "Press Enter first, then the pages";
}

// A licence in a plain-text or an HTML control is shown as a rich text's is: wrapped to the
// console less 2 columns and paged, every word kept, and nothing of a control character, a
// byte-order mark or the HTML's markup on the screen.
TEST_F(ConsolePages, APlainOrHtmlLicenceIsShownWrappedAndPagedLikeARichText) {
    std::string plain = "\xEF\xBB\xBF" "LICENCE AGREEMENT\r\n\r\n";
    std::string html = "<html><head><title>Licence</title><style>p { color: red; }</style></head><body>"
                       "<h1>LICENCE AGREEMENT</h1>";
    std::string words = "LICENCE AGREEMENT";
    for (int line = 1; line <= 24; ++line) {
        const std::string text = "Clause " + std::to_string(line) + " of the licence: the user's rights.";
        plain += text + "\r\n";
        html += "<p>Clause " + std::to_string(line) + " of the <b>licence</b>:\n the user&rsquo;s rights.</p>";
        words += " " + text;
    }
    plain += "\tthe \aend\x1b\fafter a page break, caf\xC3\xA9.";
    html += "<p>\tthe end<br>after a line break, caf&eacute;.</p><script>var hidden = 1;</script></body></html>";
    words += " the end after a ";
    const struct {
        const char* control;
        const char* file;
        std::string words;
    } cases[] = {
        {"PlainEditText", "plain", words + "page break, caf\xC3\xA9."},
        {"HtmlEditText", "html", std::string(words + "line break, caf\xC3\xA9.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        ASSERT_TRUE(load(std::string("<Welcome><") + c.control + ">" + c.file + "</" + c.control + "></Welcome>"));
        engine().payload["plain"] = plain;
        engine().payload["html"] = html;
        console.setSize(40, 12);  // pages of 10 lines, wrapped to 38 columns
        const std::string printed = show();
        std::istringstream shown(printed);
        std::string expected = c.words;
        if (std::string(c.control) == "HtmlEditText") {
            const size_t quote = expected.find('\'');
            for (size_t at = quote; at != std::string::npos; at = expected.find('\'', at + 3)) expected.replace(at, 1, "\xE2\x80\x99");
        }
        std::istringstream wanted(expected);
        EXPECT_EQ(Lines(std::istream_iterator<std::string>(shown), {}),
                  Lines(std::istream_iterator<std::string>(wanted), {}))
            << printed;
        for (const std::string& line : linesOf(printed)) EXPECT_LE(line.size(), 38u) << line;
        for (const char* hidden : {"\x1b", "\xEF\xBB\xBF", "\r", "\f", "<", "&", "hidden", "color"})
            EXPECT_EQ(printed.find(hidden), std::string::npos) << hidden << "\n" << printed;
        // Press Enter first, then at least one pause within the text and its last one.
        EXPECT_GE(provider->calls.of("pause").size(), 4u);
    }
}

TEST_F(ConsolePages, AnExitConfirmedAtThePauseOfARichTextEndsThePage) {
    ASSERT_TRUE(load("<Welcome><RichEditText>doc</RichEditText><Text>After</Text>"
                     "<Field Type='EditBox'>NAME</Field></Welcome>"));
    engine().payload["doc"] = "{\\rtf1 Licence}";
    provider->onPause = [&] { engine().DoButtonAction(ui.get(), "ExitConfirmed"); };
    EXPECT_EQ(show(), "");
    EXPECT_TRUE(provider->calls.of("getString").empty()) << "no field is asked";
    // The control was not handled: shown again, it pauses again.
    provider->onPause = nullptr;
    provider->calls.clear();
    EXPECT_EQ(show(), "") << "the exit stays confirmed";
    EXPECT_TRUE(provider->calls.of("pause").empty());
}

TEST_F(ConsolePages, QuietPagesPrintOnlyWhenTheyHaveADialogCondition) {
    ASSERT_TRUE(load("<Welcome><Text>Welcome</Text><Image/></Welcome><RunningApps><Text>Close these</Text></RunningApps>", 1));
    EXPECT_EQ(show(0), "");
    // The condition object a running-programs check leaves on its page.
    engine().dialogs_[1].conditionObject = CountedPtr<DlgCondition>(new Holds);
    EXPECT_EQ(show(1), "Close these\n");
    // In quiet mode nothing but a printed text counts as handled: the image is tried again.
    EXPECT_EQ(show(0), "");
}

TEST_F(ConsolePages, TheBannerOpensTheFirstDialog) {
    ASSERT_TRUE(load("<Welcome/><Options/>"));
    const std::string rule = "*******************************\n";
    struct Case {
        int32_t quiet;
        int32_t uninstall;
        std::string banner;
    } cases[] = {
        {0, 0, rule + "* Ostra Group installer       *\n" + rule},
        {0, 1, rule + "* Ostra Group uninstaller     *\n" + rule},
        {1, 0, ""},
    };
    for (const Case& c : cases) {
        use(c.quiet, c.uninstall);
        console.clearOutput();
        EXPECT_EQ(ui->showDialog(0), 0);
        EXPECT_EQ(ui->showDialog(1), 0);
        EXPECT_EQ(ui->showDialog(0), 0);
        EXPECT_EQ(console.output(), c.banner + c.banner) << "each time dialog 0 is shown, and only then";
    }
    for (const std::string& line : linesOf(rule + "* Ostra Group installer       *\n"))
        EXPECT_EQ(line.size(), 31u);
}

TEST_F(ConsolePages, AnAnswerThatAnotherFieldDependsOnRunsTheFieldChangeTriggers) {
    ASSERT_TRUE(load(R"(<Welcome>
        <Field Type="CheckBox" Label="Extras">EXTRAS</Field>
        <Field Type="EditBox" Label="Where" Condition="[EXTRAS] == 1">EXTRA_DIR</Field>
        <Field Type="EditBox" Label="Name">NAME</Field>
        <Field Type="EditBox" Label="Skipped" Condition="0">SKIPPED</Field>
      </Welcome>)"));
    ASSERT_EQ(engine().setVariable("EXTRAS", "0", "", 0, ""), 0);
    provider->answer = 1;
    EXPECT_EQ(ui->askDialogFields(0), 0);
    EXPECT_EQ(engine().fieldTriggers, Lines{"0/-1"}) << "after the check box alone";
    EXPECT_EQ(engine().value("EXTRAS"), "1") << "the scripted answer is the second, yes";
    EXPECT_EQ(provider->calls.of("getString"), (Lines{"getString(Where)", "getString(Name)"}))
        << "the trigger ran before the next field was asked";

    // Nothing to ask with.
    ScriptedConsole none(0, 0);
    none.setInstaller(&engine());
    EXPECT_EQ(none.askPageFields(0, -1), -1);
    ScriptedConsole noEngine(0, 0);
    (void)noEngine.script();
    EXPECT_EQ(noEngine.askPageFields(0, -1), -1);
}

// The input ends at the check box, which has no default: the answers are over, the field that
// depends on it is not asked, and its triggers, which may run actions, do not run.
TEST(ConsoleWalk, AnAnswerCutByTheEndOfTheInputRunsNoTrigger) {
    DescribedPages engine;
    ASSERT_TRUE(engine.load(R"(<Dialogs><Welcome>
        <Field Type="CheckBox" Label="Extras">EXTRAS</Field>
        <Field Type="EditBox" Label="Where" Condition="[EXTRAS] == 1">EXTRA_DIR</Field>
      </Welcome></Dialogs>)"));
    InteractiveConsole interactive(engine, 0);
    EXPECT_EQ(interactive.ui.askDialogFields(0), 0);
    EXPECT_TRUE(engine.fieldTriggers.empty());
    EXPECT_EQ(interactive.console.output(), "Extras (no or yes): \nNo input: the installation is cancelled.\n");
    EXPECT_EQ(engine.IsExitConfirmed(), 1);
}

// The whole walk on the real navigation, answered on the console.
TEST(ConsoleWalk, AnInteractiveWalkShowsEachPageAndAsksItsFields) {
    DescribedPages engine;
    ASSERT_TRUE(engine.load(R"(<Dialogs>
        <Welcome><Text>Welcome to [PRODUCT].</Text></Welcome>
        <Settings>
          <Text>Where to?</Text>
          <Field Type="Directory" Label="Folder">INSTALL_DIR</Field>
          <Field Type="CheckBox" Label="Icons">ICONS</Field>
        </Settings>
        <Finish Special="Finish"><Text>Done.</Text></Finish>
      </Dialogs>)"));
    ASSERT_EQ(engine.setVariable("PRODUCT", "Product", "", 0, ""), 0);
    InteractiveConsole interactive(engine, 0, "C:/App\nno\n");
    FakeConsole& console = interactive.console;
    ConsoleUI& ui = interactive.ui;
    EXPECT_EQ(ui.startDialogs(), 0);
    ui.endDialogs();
    const std::string rule = "*******************************\n";
    EXPECT_EQ(console.output(), rule + "* Ostra Group installer       *\n" + rule +
                                    "Welcome to Product.\nWhere to?\nFolder:Icons (no or yes): Done.\n" + kClearedLine);
    EXPECT_EQ(engine.entered, (Lines{"Welcome", "Settings", "Finish"}));
    EXPECT_EQ(engine.value("INSTALL_DIR"), "C:\\App");
    EXPECT_EQ(engine.value("ICONS"), "0");
    EXPECT_FALSE(ui.exitCodeSet());
    EXPECT_EQ(console.unflushedReads(), 0);
}

// The running-programs page: the programs that run at each entry of the page.
class RunningPrograms : public DescribedPages {
public:
    std::vector<Lines> runningAtEntry;

    int32_t SetDialog(int32_t dialog, InstallerUI* ui) override {
        if (dialog >= 0 && dialog < dialogs_.count() && std::string(dialogs_[dialog].name) == "RunningApps") {
            const size_t entry = static_cast<size_t>(std::count(entered.begin(), entered.end(), "RunningApps"));
            const Lines& running = runningAtEntry[entry < runningAtEntry.size() ? entry : runningAtEntry.size() - 1];
            for (const char* program : {"a.exe", "b.exe"}) {
                const bool runs = std::find(running.begin(), running.end(), program) != running.end();
                answers.set("isAppRunning", program, ostra_test::Answer::of(runs ? 1 : 0));
            }
        }
        return DescribedPages::SetDialog(dialog, ui);
    }
};

// A program that runs holds the walk on the running-programs page; the move it refuses enters
// the page once more, which lists the programs again. The console shows the list and the reason
// once, and again only when the list has changed.
TEST(ConsoleWalk, TheProgramsThatHoldThePageAreListedOnceUnlessTheyChange) {
    const std::string reason = "The installation can not continue, because the processes listed above are running.\n";
    struct Case {
        const char* name;
        std::vector<Lines> runningAtEntry;
        int32_t result;
        std::string printed;
    } cases[] = {
        {"the same programs", {{"a.exe", "b.exe"}, {"a.exe", "b.exe"}}, -1, "a.exe\nb.exe\n" + reason},
        {"one of them has ended", {{"a.exe", "b.exe"}, {"b.exe"}}, -1, "a.exe\nb.exe\n" + reason + "b.exe\n" + reason},
        {"another has started", {{"b.exe"}, {"a.exe", "b.exe"}}, -1, "b.exe\n" + reason + "a.exe\nb.exe\n" + reason},
        {"the last one has ended", {{"a.exe", "b.exe"}, {"a.exe"}}, -1, "a.exe\nb.exe\n" + reason + "a.exe\n" + reason},
        {"all have ended: the walk goes on", {{"a.exe"}, {}}, 0, "a.exe\n" + reason + "Done.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningPrograms engine;
        engine.runningAtEntry = c.runningAtEntry;
        ASSERT_TRUE(engine.load(R"(<Dialogs><Welcome/>
            <RunningApps><TestApp>a.exe</TestApp><TestApp>b.exe</TestApp></RunningApps>
            <Finish Special="Finish"><Text>Done.</Text></Finish></Dialogs>)"));
        InteractiveConsole interactive(engine, 0);
        EXPECT_EQ(interactive.ui.startDialogs(), c.result);
        const std::string rule = "*******************************\n";
        EXPECT_EQ(interactive.console.output(), rule + "* Ostra Group installer       *\n" + rule + c.printed);
        EXPECT_EQ(std::count(engine.entered.begin(), engine.entered.end(), "RunningApps"), 2);
    }
}

// The input ends at a choice that has no default: nothing more can be answered, so the run is
// cancelled there, before the copy of the files, and ends with 1 unless a code was stored.
// The licence's page holds the run until it is accepted, as the wizard's Next does: the line
// that says why, the page's fields asked again (its texts are not printed again), and the next
// page only once the button may be pressed. The end of the input there cancels the run, as at a
// question without a default; a page with nothing to answer ends it. An unattended run's
// options are its answers: it moves on as it always has.
TEST(ConsoleWalk, AForwardButtonWhoseConditionDoesNotHoldKeepsTheRunOnItsPage) {
    const std::string refused = "The button \"Next\" cannot be pressed: its condition does not hold.\n";
    const char* const kAccept = R"(<Field Type="CheckBox" Label="I accept the licence agreement">ACCEPT</Field>)";
    const char* const kNext = R"(<Button x="100" y="50" Name="Next" EnableCondition="[ACCEPT] == 1">&amp;Next</Button>)";
    const char* const kCancel = R"(<Button x="20" y="50" Name="Cancel">&amp;Cancel</Button>)";
    struct Case {
        const char* name;
        std::string page;
        const char* typed;
        bool unattended;
        int32_t result;
        Lines entered;
        int32_t refusals;
        int32_t prompts;
        const char* accepted;
    } cases[] = {
        {"no, then yes", std::string(kAccept) + kNext + kCancel, "no\nyes\n", false, 0, {"License", "Finish"}, 1, 2, "1"},
        {"yes at once", std::string(kAccept) + kNext + kCancel, "yes\n", false, 0, {"License", "Finish"}, 0, 1, "1"},
        {"no, then the end of the input", std::string(kAccept) + kNext + kCancel, "no\n", false,
         ConsoleUI::kWalkCancelled, {"License"}, 2, 2, "0"},
        {"unattended, with the default no", std::string(kAccept) + kNext + kCancel, "", true, 0, {"License", "Finish"},
         0, 0, "0"},
        {"the button hidden by its condition",
         std::string(kAccept) + R"(<Button x="100" y="50" Name="Next" Condition="[ACCEPT] == 1">&amp;Next</Button>)",
         "no\nyes\n", false, 0, {"License", "Finish"}, 1, 2, "1"},
        // The default forward button is the one pressed, not another that moves forward.
        {"another forward button enabled",
         std::string(kAccept) + kNext + R"(<Button x="200" y="50" Name="Customize">C&amp;ustomize</Button>)",
         "no\nyes\n", false, 0, {"License", "Finish"}, 1, 2, "1"},
        {"no field to answer", std::string(kNext) + kCancel, "", false, ConsoleUI::kWalkFailed, {"License"}, 1,
         0, nullptr},
        {"no forward button", std::string(kAccept) + kCancel, "no\n", false, 0, {"License", "Finish"}, 0, 1, "0"},
        {"a forward button whose conditions hold",
         std::string(kAccept) + R"(<Button x="100" y="50" Name="Next" EnableCondition="1" Condition="'a' = ">Next</Button>)",
         "no\n", false, 0, {"License", "Finish"}, 0, 1, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DescribedPages engine;
        ASSERT_TRUE(engine.load("<Dialogs><License><Text>The licence.</Text>" + c.page +
                                "</License><Finish Special='Finish'>" + kNext + "<Text>Done.</Text></Finish></Dialogs>"));
        ASSERT_EQ(engine.setVariable("ACCEPT", "0", "", 0, ""), 0);
        InteractiveConsole interactive(engine, 0, c.typed);
        if (c.unattended) {
            EXPECT_EQ(interactive.ui.selectInputProvider("autoInstall"), 0);
        }
        EXPECT_EQ(interactive.ui.startDialogs(), c.result);
        EXPECT_EQ(engine.entered, c.entered);
        const std::string shown = interactive.console.output();
        EXPECT_EQ(count(shown, refused), c.refusals) << shown;
        EXPECT_EQ(count(shown, "The licence."), 1) << shown;
        if (c.accepted != nullptr) {
            EXPECT_EQ(engine.value("ACCEPT"), c.accepted);
        }
        EXPECT_EQ(count(shown, "I accept the licence agreement ("), c.prompts) << shown;
        const bool cancelled = c.result == ConsoleUI::kWalkCancelled;
        EXPECT_EQ(count(shown, "No input: the installation is cancelled.\n"), cancelled ? 1 : 0) << shown;
        EXPECT_EQ(engine.IsExitConfirmed(), cancelled ? 1 : 0);
    }
}

TEST(ConsoleWalk, TheEndOfTheInputAtAQuestionWithoutADefaultCancelsTheRun) {
    struct Case {
        const char* special;
        int32_t stored;  // -1000: none
        int32_t exitCode;
    } cases[] = {{"", -1000, 1}, {"AutoNext", -1000, 1}, {"", 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.special) + " " + std::to_string(c.stored));
        DescribedPages engine;
        ASSERT_TRUE(engine.load(std::string("<Dialogs><Welcome/><Settings Special='") + c.special +
                                "'><Field Type='RadioButtons' Label='Kind' Content='Full;Light'>KIND</Field></Settings>"
                                "<CopyProgress/><Finish Special='Finish'/></Dialogs>"));
        InteractiveConsole interactive(engine, 1);
        FakeConsole& console = interactive.console;
        ConsoleUI& ui = interactive.ui;
        if (c.stored != -1000) ui.setExitCode(c.stored);
        EXPECT_EQ(ui.startDialogs(), ConsoleUI::kWalkCancelled);
        ui.endDialogs();
        EXPECT_EQ(engine.entered, (Lines{"Welcome", "Settings"}));
        EXPECT_EQ(engine.IsExitConfirmed(), 1);
        EXPECT_TRUE(ui.exitCodeSet());
        EXPECT_EQ(ui.exitCode(), c.exitCode);
        EXPECT_EQ(console.output(),
                  "Kind\n  1) Full\n  2) Light\nEnter your choice [1-2]: \nNo input: the installation is cancelled.\n");
    }
}

}  // namespace
