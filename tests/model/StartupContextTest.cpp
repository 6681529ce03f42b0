/*
 * Exercises an installer back end's stored path, its run state and the normalizing of directory
 * variables, all through a described engine that needs no real setup. The path and state tests set
 * a value and read it back, covering the fallback, the size bound and refused null arguments. The
 * normalizing test builds dialogs, sets variables on a parent and on an installer embedded in it,
 * runs the pass once and reads the results back through both.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/dialogs/DialogDesc.h"
#include "model/dialogs/DialogFieldDesc.h"
#include "support/tutils/process/ModulePath.h"

#include "model_common/DescribedBackEnd.h"

namespace {

using ostra_test::DescribedBackEnd;

// An installer that holds embedded installers of its own.
class ParentBackEnd : public DescribedBackEnd {
public:
    // A new embedded installer under the alias, owned by this one.
    DescribedBackEnd& embed(const char* alias);
};

// Makes the alias member reachable so that embed() can fill it in; callers get the object back as
// a plain DescribedBackEnd.
class EmbeddedBackEnd : public DescribedBackEnd {
public:
    using Installer::embeddedAlias_;
};

DescribedBackEnd& ParentBackEnd::embed(const char* alias) {
    auto* embedded = new EmbeddedBackEnd();
    embedded->embeddedAlias_.assign(alias);
    (void)embeddedInstallers_.append(embedded);
    return *embedded;
}

TEST(StartupContext, SetPathAndGetPath) {
    DescribedBackEnd engine;
    // Larger than the 1700 characters stored further down, so the cut seen there comes from the
    // installer and not from this buffer.
    char buffer[2048] = "unchanged";
    EXPECT_EQ(engine.GetPath(nullptr, 10), 1);
    EXPECT_EQ(engine.GetPath(buffer, 0), 1);
    EXPECT_STREQ(buffer, "unchanged");

    // Nothing stored: the program's directory with its trailing separator.
    char directory[1560];
    ASSERT_TRUE(getModuleDirectory(directory, sizeof directory));
    EXPECT_EQ(engine.GetPath(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, directory);
    EXPECT_EQ(buffer[std::string(buffer).size() - 1], '/');
    // A size of 4 leaves room for three characters and the terminator, and a cut result still
    // returns 0.
    EXPECT_EQ(engine.GetPath(buffer, 4), 0);
    EXPECT_EQ(std::string(buffer), std::string(directory).substr(0, 3)) << "bounded by the size";

    EXPECT_EQ(engine.SetPath(nullptr), 1);
    EXPECT_EQ(engine.SetPath("C:\\Out\\"), 0);
    EXPECT_EQ(engine.GetPath(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "C:\\Out\\");
    EXPECT_EQ(engine.SetPath(nullptr), 1);
    EXPECT_EQ(engine.GetPath(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "C:\\Out\\") << "a null path changes nothing";

    const std::string longPath(1700, 'p');
    EXPECT_EQ(engine.SetPath(longPath.c_str()), 0);
    EXPECT_EQ(engine.GetPath(buffer, sizeof buffer), 0);
    // The path is cut to 1559 characters, although SetPath returned 0 for the longer one.
    EXPECT_EQ(std::string(buffer), longPath.substr(0, 1559));
}

TEST(StartupContext, RunStatePreviousInstallationAndUninstallation) {
    DescribedBackEnd engine;
    EXPECT_EQ(engine.GetState(), 0);
    // Values such as 42 and -7 come back unchanged, so the state is not checked against a range;
    // the closing 0 restores the start value.
    for (int32_t state : {1, 3, 4, 5, 42, -7, 0}) {
        EXPECT_EQ(engine.SetState(state), 0);
        EXPECT_EQ(engine.GetState(), state);
    }
    EXPECT_EQ(engine.GetPreviousInstallationState(), 0);
    EXPECT_FALSE(engine.IsUninstallation());
}

DialogFieldDesc fieldOf(int32_t type, const char* variable) {
    DialogFieldDesc field;
    field.type = type;
    field.variable = variable;
    return field;
}

TEST(StartupContext, NormalizeDirectoryVariables) {
    ParentBackEnd engine;
    DescribedBackEnd& embedded = engine.embed("Sub");
    // Set under its bare name on the embedded installer; the parent's dialog field reaches the
    // same variable as Sub/DIR.
    ASSERT_EQ(embedded.SetVariable("DIR", "E:/x/y/"), 0);
    DialogDesc first;
    first.set("Destination", "");
    (void)first.fields.append(fieldOf(kFieldDirectory, "INSTALLDIR"));
    (void)first.fields.append(fieldOf(kFieldEditBox, "NOTADIR"));
    DialogDesc sub;
    sub.set("Data", "");
    (void)sub.fields.append(fieldOf(kFieldDirectory, "DATADIR"));
    (void)sub.fields.append(fieldOf(kFieldDirectory, "UNKNOWN"));
    (void)first.subDialogs.append(sub);
    DialogDesc second;
    second.set("Other", "");
    (void)second.fields.append(fieldOf(kFieldDirectory, "CLEANDIR"));
    (void)second.fields.append(fieldOf(kFieldDirectory, "Sub/DIR"));
    (void)engine.dialogs_.append(first);
    (void)engine.dialogs_.append(second);

    ASSERT_EQ(engine.SetVariable("INSTALLDIR", "C:/a//b/"), 0);
    ASSERT_EQ(engine.SetVariable("NOTADIR", "C:/a//b/"), 0);
    // One value combines outer blanks, a doubled separator and a mixed trailing pair; it has to
    // end as D:\data.
    ASSERT_EQ(engine.SetVariable("DATADIR", "  D:\\\\data\\/  "), 0);
    ASSERT_EQ(engine.SetVariable("CLEANDIR", "C:\\Clean"), 0);
    engine.normalizeDirectoryVariables();

    auto value = [&engine](const char* name) {
        // The preset text survives when the lookup writes nothing, so a missing variable cannot
        // pass for an empty one.
        char buffer[1560] = "(unknown)";
        (void)engine.GetVariable(name, buffer, sizeof buffer);
        return std::string(buffer);
    };
    EXPECT_EQ(value("INSTALLDIR"), "C:\\a\\b");
    EXPECT_EQ(value("NOTADIR"), "C:/a/b/") << "only Directory fields (a stored value has no doubled separator)";
    EXPECT_EQ(value("DATADIR"), "D:\\data") << "a sub-dialog's field";
    EXPECT_EQ(value("CLEANDIR"), "C:\\Clean");
    EXPECT_EQ(value("Sub/DIR"), "E:\\x\\y") << "an embedded installer's variable";
    char inEmbedded[1560] = {};
    EXPECT_GE(embedded.GetVariable("DIR", inEmbedded, sizeof inEmbedded), 0);
    EXPECT_STREQ(inEmbedded, "E:\\x\\y");
    EXPECT_EQ(engine.findVariable("UNKNOWN"), -1) << "an unknown variable is not made";
}

}  // namespace
