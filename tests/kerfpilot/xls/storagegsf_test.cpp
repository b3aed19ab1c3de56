// Another reader and writer of compound files, libgsf's `gsf` tool, checks our files and gives
// us files laid out its own way.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "tests/kerfpilot/xls/storagetestsupport.h"
#include "tests/support/tempappfolder.h"

namespace {

std::string Quote(const std::filesystem::path& path) {
    return "'" + path.string() + "'";  // temporary paths hold no quote
}

// Runs a command and gives its standard output; empty and a failure when it exits non-zero.
bool RunCommand(const std::string& command, std::string& output) {
    output.clear();
    // Standard error is thrown away so that only standard output is collected.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    char chunk[65536];
    std::size_t got = 0;
    // Reads 64 KiB at a time until end of file; streams larger than that, like the 8 MB one,
    // arrive in several chunks.
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, got);
    }
    // `pclose` gives the command's wait status, which is 0 only for a normal exit with code 0. On
    // failure `output` keeps whatever was read.
    return pclose(pipe) == 0;
}

bool HaveGsf() {
    std::string output;
    return RunCommand("gsf help", output);
}

// The streams `gsf list` shows, with their sizes.
std::map<std::string, std::size_t> ListedStreams(const std::filesystem::path& file) {
    std::string output;
    EXPECT_TRUE(RunCommand("gsf list " + Quote(file), output));
    std::map<std::string, std::size_t> streams;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // Only lines starting "f " are kept; all others are skipped.
        if (line.rfind("f ", 0) != 0) {
            continue;
        }
        // The name is the last word and the size is the word before it. For a line ending "5000
        // Workbook", nameStart points at "W", sizeEnd just past "5000", and sizeStart at its "5".
        const std::size_t nameStart = line.rfind(' ') + 1;
        const std::size_t sizeEnd = line.find_last_not_of(' ', nameStart - 1) + 1;
        const std::size_t sizeStart = line.rfind(' ', sizeEnd - 1) + 1;
        streams[line.substr(nameStart)] = std::stoul(line.substr(sizeStart, sizeEnd - sizeStart));
    }
    return streams;
}

class GsfTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveGsf()) {
            // Without the tool the whole suite is skipped rather than failed.
            GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
        }
        path_ = folder_.Path() / "book.xls";
    }
    // Writes the streams (path with backslashes, content) into a new file of ours.
    void WriteFile(const std::map<std::string, std::vector<char>>& streams) {
        TestStorage file;
        ASSERT_TRUE(file.Create(std::string_view(path_.string())));
        // The map gives the streams in sorted path order. The compact check runs once, after the
        // last write.
        for (const auto& [path, content] : streams) {
            ASSERT_EQ(file.MakeStream(std::string_view(path)), 1);
            ASSERT_EQ(file.WriteStream(std::string_view(path), content,
                                       static_cast<std::int32_t>(content.size())),
                      1);
        }
        ExpectCompact(file, path_);
    }
    // gsf lists every stream with its size and gives back its bytes.
    void ExpectGsfReads(const std::map<std::string, std::vector<char>>& streams) {
        const auto listed = ListedStreams(path_);
        // gsf must list exactly these streams and no others. Our backslash paths become gsf's
        // slash paths, and each listed size and `gsf cat` output must match byte for byte.
        EXPECT_EQ(listed.size(), streams.size());
        for (const auto& [path, content] : streams) {
            std::string gsfPath = path;
            std::replace(gsfPath.begin(), gsfPath.end(), '\\', '/');
            ASSERT_EQ(listed.count(gsfPath), 1u) << gsfPath;
            EXPECT_EQ(listed.at(gsfPath), content.size()) << gsfPath;
            std::string bytes;
            EXPECT_TRUE(RunCommand("gsf cat " + Quote(path_) + " '" + gsfPath + "'", bytes));
            EXPECT_TRUE(bytes == std::string(content.begin(), content.end())) << gsfPath;
        }
    }

    TempAppFolder folder_;
    std::filesystem::path path_;
};

TEST_F(GsfTest, ReadsASmallFile) {
    const std::map<std::string, std::vector<char>> streams = {{"Workbook", Pattern(5000)}};
    WriteFile(streams);
    ExpectGsfReads(streams);
}

// Six streams of 1500 to 3000 bytes, 13500 in all, each under the 4096 cutoff, so together they
// need a mini stream larger than 8 KB. 4095 bytes is the largest size still kept in the mini
// stream, and "store\empty" checks a zero-length stream inside a storage.
TEST_F(GsfTest, ReadsSeveralMiniStreamsOfOver8KbInAll) {
    std::map<std::string, std::vector<char>> streams;
    for (int i = 0; i < 6; ++i) {
        streams["mini" + std::to_string(i)] = Pattern(1500 + 300 * i, static_cast<unsigned>(i));
    }
    streams["store\\inner"] = Pattern(4095, 7);
    streams["store\\empty"] = {};
    WriteFile(streams);
    ExpectGsfReads(streams);
}

// 109 header DIFAT slots * 128 entries * 512 bytes map 7,143,424 bytes. A stream of 8 MiB + 4321
// therefore needs DIFAT sectors as well.
TEST_F(GsfTest, ReadsAFileOver8Mb) {
    const std::map<std::string, std::vector<char>> streams = {
        {"Workbook", Pattern(8 * 1024 * 1024 + 4321)}, {"small", Pattern(200, 3)}};
    WriteFile(streams);
    ExpectGsfReads(streams);
}

// From inside "source", gsf packs the file "tiny" and the folder "sub" (holding "big") into a file
// laid out its own way.
TEST_F(GsfTest, OpensAFileGsfWrote) {
    const auto source = folder_.Path() / "source";
    folder_.WriteFile("source/tiny", "hello");
    const std::vector<char> big = Pattern(70000, 4);
    folder_.WriteFile("source/sub/big", std::string(big.begin(), big.end()));
    std::string output;
    ASSERT_TRUE(RunCommand(
        "cd " + Quote(source) + " && gsf createole " + Quote(path_) + " tiny sub", output));
    // Both modes must read gsf's layout. The writing mode also compacts it, and rewriting "tiny"
    // must keep the file compact and readable by gsf.
    for (int mode : {1, 3}) {
        TestStorage file;
        ASSERT_TRUE(file.Open(std::string_view(path_.string()), mode));
        std::vector<char> data;
        EXPECT_EQ(file.ReadStream("tiny", data), 1);
        EXPECT_EQ(std::string(data.begin(), data.end()), "hello");
        EXPECT_EQ(file.ReadStream("sub\\big", data), 1);
        EXPECT_EQ(data, big);
        if (mode == 3) {
            ExpectCompact(file, path_);
            ASSERT_EQ(file.WriteStream("tiny", "changed", 7), 1);
            ExpectCompact(file, path_);
        }
    }
    ExpectGsfReads({{"tiny", {'c', 'h', 'a', 'n', 'g', 'e', 'd'}}, {"sub\\big", big}});
}

}  // namespace
