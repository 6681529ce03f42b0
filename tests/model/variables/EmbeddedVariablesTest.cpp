// Variables named Alias/name reach the embedded installer of that alias.
#include <gtest/gtest.h>

#include <string>

#include "VariableEngine.h"

namespace {

using ostra_test::VariableEngine;

constexpr int32_t kEmbedded = -3;

// A parent with an empty slot, two installers of the alias Tools and one without an alias.
class EmbeddedVariables : public testing::Test {
protected:
    void SetUp() override {
        parent.add("B", "outer");
        parent.embedNothing();
        tools = &parent.embed("Tools");
        tools->add("PATH", "C:\\tools", "", 0, "C:\\default");
        tools->add("B", "inner");
        tools->add("X", "x", "<$B>");
        tools->setGraphical(true);
        second = &parent.embed("Tools");
        second->add("PATH", "second");
        unnamed = &parent.embed(nullptr);
        unnamed->add("PATH", "unnamed");
    }

    VariableEngine parent;
    VariableEngine* tools = nullptr;
    VariableEngine* second = nullptr;
    VariableEngine* unnamed = nullptr;
};

TEST_F(EmbeddedVariables, InstallersByAlias) {
    EXPECT_EQ(parent.findEmbeddedInstaller("Tools"), 1);  // the first of two, past the empty slot
    EXPECT_EQ(parent.findEmbeddedInstaller("tools"), -1);
    EXPECT_EQ(parent.findEmbeddedInstaller(nullptr), 3);
    EXPECT_EQ(parent.findEmbeddedInstaller(""), 3);
    EXPECT_EQ(parent.findEmbeddedInstaller("Other"), -1);
    VariableEngine alone;
    EXPECT_EQ(alone.findEmbeddedInstaller(nullptr), -1);
}

TEST_F(EmbeddedVariables, LookupsAreRouted) {
    int32_t result = 0;
    EXPECT_EQ(parent.lookUp("Tools/PATH", &result), "C:\\tools");
    EXPECT_EQ(result, kEmbedded);
    EXPECT_EQ(parent.lookUp("Tools/path:0:2", &result), "C:");
    EXPECT_EQ(result, kEmbedded);
    EXPECT_EQ(parent.lookUp("Tools/GUI_INSTALL", &result), "1");  // the embedded installer's own
    EXPECT_EQ(result, kEmbedded);
    EXPECT_EQ(parent.lookUp("Tools/NOPE", &result), "stale");
    EXPECT_EQ(result, -1);
    // An existence test stays with this installer.
    EXPECT_EQ(parent.lookUp("?Tools/PATH", &result), "0");

    Installer* owner = &parent;
    EXPECT_EQ(parent.getEmbeddedVariable("Tools/B", nullptr, 0, &owner), 1);
    EXPECT_EQ(owner, tools);
    EXPECT_EQ(parent.resolveAliasVariable("Tools/B", nullptr, 0, &owner), 1);
    EXPECT_EQ(owner, tools);
    // Other negative answers of the embedded installer stand.
    EXPECT_EQ(parent.resolveAliasVariable("Tools/GUI_INSTALL", nullptr, 0, &owner), -2);
    EXPECT_EQ(owner, tools);
}

// With no embedded installer of the alias, Tools/PATH is one of the parent's own names, and
// texts without an alias or a name are never sent to an embedded installer.
TEST_F(EmbeddedVariables, NamesThatReachNoEmbeddedInstaller) {
    const char* names[] = {"Other/PATH", "Tools/", "/PATH"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Installer* owner = &parent;
        EXPECT_EQ(parent.getEmbeddedVariable(name, nullptr, 0, &owner), -1);
        EXPECT_EQ(owner, nullptr);
        EXPECT_EQ(parent.resolveAliasVariable(name, nullptr, 0, &owner), -1);
        EXPECT_EQ(owner, &parent);

        EXPECT_EQ(parent.SetVariable(name, name), 0);
        const int32_t index = parent.findVariable(name);
        ASSERT_GE(index, 0);
        int32_t result = 0;
        EXPECT_EQ(parent.lookUp(name, &result), name);
        EXPECT_EQ(result, index);
        EXPECT_EQ(parent.resolveAliasVariable(name, nullptr, 0, &owner), index);
        EXPECT_EQ(owner, &parent);
        char buffer[32];
        EXPECT_EQ(parent.GetVariableDefault(name, buffer, sizeof buffer), index);
    }
    EXPECT_EQ(tools->count(), 3);
    EXPECT_EQ(second->count(), 1);
    EXPECT_EQ(unnamed->count(), 1);
    EXPECT_EQ(parent.count(), 4);
}

TEST_F(EmbeddedVariables, SetsResetsAndDefaultsAreRouted) {
    EXPECT_EQ(parent.SetVariable("Tools/PATH", "D:\\tools"), 0);
    EXPECT_EQ(parent.setVariable("Tools/NEW", "v", nullptr, 0, "d"), 0);
    EXPECT_EQ(parent.count(), 1);
    EXPECT_EQ(tools->count(), 4);
    EXPECT_STREQ(tools->record(0).value, "D:\\tools");
    EXPECT_STREQ(tools->record(3).name, "NEW");
    EXPECT_STREQ(second->record(0).value, "second");
    // The rest of the name is the embedded installer's to judge.
    EXPECT_EQ(parent.SetVariable("Tools/GUI_INSTALL", "0"), -1);

    char buffer[32] = "stale";
    EXPECT_EQ(parent.GetVariableDefault("Tools/PATH", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "C:\\default");
    EXPECT_EQ(parent.GetVariableDefault("Tools/GUI_INSTALL", buffer, sizeof buffer), -2);
    EXPECT_STREQ(buffer, "1");

    // The expression is expanded with the variables of the installer that holds it.
    EXPECT_EQ(parent.ResetVariable("Tools/X", 3), 0);
    EXPECT_STREQ(tools->record(2).value, "<inner>");
    EXPECT_EQ(parent.ResetVariable("Tools/NOPE", 3), -1);
}

}  // namespace
