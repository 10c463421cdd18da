// The command line that the module build runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "cli.h"
#include "rendered.h"

namespace artgen::test {
namespace {

namespace fs = std::filesystem;

struct CliResult {
    int status;
    std::string out, err;
};

// Runs run_cli in-process with string streams, so exit status and both outputs can be checked
// without starting a process.
CliResult artgen(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = run_cli(args, out, err);
    return {status, out.str(), err.str()};
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "artgen_test_XXXXXX").string();
        // mkdtemp is the POSIX call; it replaces the XXXXXX in the buffer itself, which is why
        // pattern's own data is passed.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(Cli, WritesTheListedFilesWithTheDrawnBytes) {
    const CliResult list = artgen({"--list", "tankvalve"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "0100.bmp\n0200.bmp\n");

    // Neither "new" nor "art" exists yet, so this also checks that the output folder gets created.
    const fs::path out = folder_ / "new" / "art";
    ASSERT_EQ(artgen({"tankvalve", out.string()}).status, 0);
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(out)) written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    // Exactly the listed bitmaps plus bitmaps.rc and nothing else.
    EXPECT_EQ(written, (std::vector<std::string>{"0100.bmp", "0200.bmp", "bitmaps.rc"}));

    // The resource lines name the same files under their ids, one line each.
    std::ifstream lines_file(out / "bitmaps.rc");
    std::vector<std::string> lines;
    // Lines starting with "//" are skipped, so only resource lines are compared.
    for (std::string line; std::getline(lines_file, line);)
        if (!line.starts_with("//")) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"0x0100 BITMAP \"0100.bmp\"", "0x0200 BITMAP \"0200.bmp\""}));

    std::ifstream file(out / "0200.bmp", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    // Index 1 is 0x0200, the second bitmap in tankvalve's table.
    EXPECT_EQ(bytes, rendered_module("tankvalve")[1].bytes);
}

TEST_F(Cli, BadCallsExitWithTwoAndSayWhy) {
    // An unknown module must fail with status 2 and name the module in the error.
    const CliResult unknown = artgen({"fuelgauges", folder_.string()});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("fuelgauges"), std::string::npos) << unknown.err;
    EXPECT_EQ(artgen({"--list", "fuelgauges"}).status, 2);

    const fs::path blocker = folder_ / "a_file";
    std::ofstream(blocker) << "not a folder";
    // A path under a regular file cannot be made a folder; the message must name that path.
    const CliResult unwritable = artgen({"lubepress", (blocker / "art").string()});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find((blocker / "art").string()), std::string::npos) << unwritable.err;

    // No arguments, or a module without an output folder, are usage errors.
    EXPECT_EQ(artgen({}).status, 2);
    EXPECT_EQ(artgen({"lubepress"}).status, 2);

    // Help goes to stdout with status 0 and lists the modules.
    const CliResult help = artgen({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("switchbank"), std::string::npos);
}

}  // namespace
}  // namespace artgen::test
