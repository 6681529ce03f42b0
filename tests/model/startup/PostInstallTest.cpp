/*
 * Runs the step after an installation against a scripted engine and checks what it leaves on disk,
 * shows and logs. The step runs the PostInstall files, rewrites the variables in the action log
 * and, where wanted, writes config.xml into the engine's path and reports it to the front end. An
 * engine does this once, so a test that needs another run takes a fresh engine. In the cases tried
 * here, a failed rewrite or an answer file that cannot be written still gives the result 0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/Installer.h"

#include "model/startup/StartupFixture.h"

namespace {

using ostra_test::Answer;
using startup_test::description;
using startup_test::StartupBackEnd;

// Gives the tests access to the alias that marks an engine as an embedded installer.
class EmbeddedBackEnd : public StartupBackEnd {
public:
    void setAlias(const char* alias) { embeddedAlias_.assign(alias); }
};

class PostInstall : public startup_test::StartupTest {
protected:
    // A console engine whose output path is the workspace, with one variable for the answer file.
    void prepare(StartupBackEnd& engine, const std::string& inside = "") {
        // The scripted answers let the two engine calls succeed; a test that wants a failure sets
        // its own answer after this. The path is given with its trailing slash, since the answer
        // file's name is expected right behind it.
        load(engine, description(inside));
        engine.answers.set("RunFiles", Answer::of(0));
        engine.answers.set("rewriteActionLogVariables", Answer::of(0));
        (void)engine.SetVariable("INSTALLDIR", "C:\\Ostra");
        ASSERT_EQ(engine.SetPath((workspace_.path() + "/").c_str()), 0);
    }
    std::string answerFile() const { return workspace_.path() + "/config.xml"; }
    bool answerFileExists() const { return std::filesystem::exists(answerFile()); }

    StartupBackEnd engine_;
};

TEST_F(PostInstall, RunsOnceAndReportsTheAnswerFileInThreeLines) {
    prepare(engine_);
    EXPECT_EQ(engine_.postInstall(&ui_), 0);
    ASSERT_TRUE(answerFileExists());
    const std::string path = answerFile();
    const std::vector<std::string> expected = {
        "appendLog(Successfully created configuration file:\n\t\"" + path + "\", false)",
        "appendLog(You can use the file to automatically install the same product on different machine with the "
        "same settings, by running the installer with the following arguments:, false)",
        "appendLog( -configFile=\"" + path + "\" {-ignoreErrors=1}, true)",
    };
    EXPECT_EQ(ui_.calls.of("appendLog"), expected);
    EXPECT_EQ(engine_.calls.of("RunFiles"), std::vector<std::string>{"RunFiles(PostInstall)"});

    // The file is removed and the front end's calls are cleared so that a second write or report
    // would be seen. The engine's calls are kept, so the counts of 1 below cover both runs.
    std::filesystem::remove(answerFile());
    ui_.calls.clear();
    EXPECT_EQ(engine_.postInstall(&ui_), 0);
    EXPECT_FALSE(answerFileExists()) << "the second call writes nothing";
    EXPECT_TRUE(ui_.calls.of("appendLog").empty());
    EXPECT_EQ(engine_.calls.of("RunFiles").size(), 1u);
    EXPECT_EQ(engine_.calls.of("rewriteActionLogVariables").size(), 1u);
}

TEST_F(PostInstall, AFailedRewriteOfTheActionLogIsLoggedAndTheStepGoesOn) {
    prepare(engine_);
    // Has to follow prepare, which sets a successful answer for the same call.
    engine_.answers.set("rewriteActionLogVariables", Answer::failure(-1, "the action log is locked"));
    EXPECT_EQ(engine_.postInstall(&ui_), 0);
    EXPECT_EQ(engine_.log.lines(), std::vector<std::string>{"the action log is locked"});
    EXPECT_TRUE(answerFileExists());
}

// Any one of these conditions is enough to leave the file out, without a message. The PostInstall
// files run all the same.
TEST_F(PostInstall, NoAnswerFileWhereItIsNotWanted) {
    struct Case {
        const char* name;
        const char* inside;       // of the description
        const char* configFile;   // the -configFile path
        bool graphical;
        const char* alias;
    } cases[] = {
        {"a -configFile run", "", "given.xml", false, ""},
        {"the graphical front end", "", "", true, ""},
        {"CreateConfigFile 0",
         "<Installation><GlobalSettings><CreateConfigFile>0</CreateConfigFile></GlobalSettings></Installation>", "",
         false, ""},
        {"an embedded installer", "", "", false, "sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The step runs once per engine, so reusing one would make the later cases pass without
        // testing anything.
        EmbeddedBackEnd engine;
        ostra_test::RecordingUI ui;
        prepare(engine, c.inside);
        engine.setConfigFilePath(c.configFile);
        engine.setAlias(c.alias);
        if (c.graphical) ui.answers.set("isGraphical", Answer::of(1));
        EXPECT_EQ(engine.postInstall(&ui), 0);
        EXPECT_FALSE(answerFileExists());
        EXPECT_TRUE(ui.calls.of("appendLog").empty());
        EXPECT_EQ(engine.calls.of("RunFiles"), std::vector<std::string>{"RunFiles(PostInstall)"});
    }
}

TEST_F(PostInstall, APathThatCannotTakeTheFileNameWritesNothing) {
    // A directory whose path leaves room for "conf" only: cut to fit, the file would be "conf".
    std::string directory = workspace_.path();
    // Taken off the path size are the terminating zero, the 4 characters of "conf" and the slash
    // before them. The 10 characters of config.xml therefore cannot fit.
    const size_t wanted = Installer::kPathSize - 1 - 4 - 1;
    while (directory.size() < wanted) {
        // A single directory name of the whole length would exceed what file systems allow, so the
        // path grows by levels of at most 200 characters. Each level is created at once, because
        // create_directory makes just the last one.
        directory += "/" + std::string(std::min<size_t>(200, wanted - directory.size() - 1), 'd');
        std::filesystem::create_directory(directory);
    }
    ASSERT_EQ(directory.size(), wanted);
    prepare(engine_);
    // Replaces the workspace path that prepare has set.
    ASSERT_EQ(engine_.SetPath((directory + "/").c_str()), 0);
    EXPECT_EQ(engine_.postInstall(&ui_), 0);
    EXPECT_TRUE(std::filesystem::is_empty(directory)) << "nothing written at a cut path";
    EXPECT_EQ(ui_.calls.of("appendLog"),
              std::vector<std::string>{"appendLog(The installer could not create configuration file!, true)"});
}

TEST_F(PostInstall, AFileThatCannotBeWrittenIsReportedAndWithoutFrontEndNothingIsShown) {
    prepare(engine_);
    // This directory is never created, so the path fits but opening the file fails. The front end
    // gets the same message as for a path that is too long.
    ASSERT_EQ(engine_.SetPath((workspace_.path() + "/missing/").c_str()), 0);
    EXPECT_EQ(engine_.postInstall(&ui_), 0);
    EXPECT_EQ(ui_.calls.of("appendLog"),
              std::vector<std::string>{"appendLog(The installer could not create configuration file!, true)"});

    // A second engine is needed because the first has already used up its one run. Without a front
    // end the file is still written; only the report is left out.
    StartupBackEnd quiet;
    prepare(quiet);
    EXPECT_EQ(quiet.postInstall(nullptr), 0);
    EXPECT_TRUE(answerFileExists());
}

}  // namespace
