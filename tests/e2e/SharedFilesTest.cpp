// The files that the test processes of a build share: a setup is made once for a description and
// the files it names as they are, and never given for a file that has changed since.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SharedFiles.h"
#include "common/Packer.h"
#include "common/ScopedMachineRoot.h"

namespace fs = std::filesystem;

namespace {

TEST(SharedFiles, ASetupIsMadeOnceForItsFilesAsTheyAreAndAnewWhenOneChanges) {
    ostra_test::PackerWorkspace workspace;
    const std::string product = workspace.path() + "/product.txt";
    ostra_test::writeNativeFile(product, "the first text\n");
    // Written as a maker of JSON might, without spaces: the file is still found among its keys.
    const std::string json = "{\"product_files\":[{\"alias\":\"p\",\"file\":\"" + product + "\"}]}";

    std::string first, again, changed, message;
    ASSERT_TRUE(e2e::sharedPack(json, first, message)) << message;
    const auto made = fs::last_write_time(first);
    ASSERT_TRUE(e2e::sharedPack(json, again, message)) << message;
    EXPECT_EQ(again, first);
    EXPECT_EQ(fs::last_write_time(again), made) << "packed again";

    // As long as the old one and of its time: only its bytes tell the two apart.
    const auto written = fs::last_write_time(product);
    ostra_test::writeNativeFile(product, "the other text\n");
    fs::last_write_time(product, written);
    ASSERT_TRUE(e2e::sharedPack(json, changed, message)) << message;
    EXPECT_NE(changed, first);
    const std::string packed = ostra_test::readNativeFile(changed).value_or("");
    std::string output, layout;
    ASSERT_TRUE(workspace.pack(json, output, layout, message)) << message;
    EXPECT_EQ(packed, output);
}

TEST(SharedFiles, ASetupOfAFileNamedByARelativePathIsRefused) {
    std::string path, message;
    EXPECT_FALSE(e2e::sharedPack("{\"product_files\": [{\"alias\": \"p\", \"file\": \"product.txt\"}]}", path, message));
    EXPECT_NE(message.find("product.txt"), std::string::npos) << message;
}

}  // namespace
