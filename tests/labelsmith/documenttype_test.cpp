/*
 * Tests `RegisterDocumentType`, which writes a MIME package claiming *.fmt and a desktop entry
 * that starts the program on the opened file. It also tests `DesktopExec`, which quotes a program
 * path containing a space, $, quotes and % so the Exec line stays intact.
 */
#include "labelsmith/documenttype.h"

#include <gtest/gtest.h>

#include "tests/support/tempappfolder.h"

namespace {

TEST(DocumentType, RegistersTheFmtTypeWithAQuotedProgram) {
    TempAppFolder folder;
    // The folder name holds each character the Exec line must escape.
    const auto program = folder.Path() / "my $HOME \"x\" 100%" / "Labelsmith";
    ASSERT_TRUE(RegisterDocumentType(folder.Path() / "share", program));
    const std::string mime = ReadFileBytes(folder.Path() / "share/mime/packages/labelsmith.xml");
    EXPECT_NE(mime.find("<glob pattern=\"*.fmt\"/>"), std::string::npos);
    const std::string desktop =
        ReadFileBytes(folder.Path() / "share/applications/labelsmith.desktop");
    EXPECT_NE(desktop.find("MimeType=application/x-labelsmith-document;"), std::string::npos);
    const std::string exec = DesktopExec(program);
    EXPECT_NE(desktop.find("Exec=" + exec + "\n"), std::string::npos);
    // Each $ and " carries a doubled backslash and % is doubled to %%. The quoted path is followed
    // by " %f".
    EXPECT_NE(exec.find("my \\\\$HOME \\\\\"x\\\\\" 100%%"), std::string::npos) << exec;
    EXPECT_EQ(exec.substr(exec.size() - 4), "\" %f");
    // An empty share folder makes registration fail.
    EXPECT_FALSE(RegisterDocumentType({}, program));
}

}  // namespace
