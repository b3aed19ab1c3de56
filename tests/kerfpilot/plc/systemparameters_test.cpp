#include "kerfpilot/plc/systemparameters.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <limits>

#include "kerfpilot/shell/kerfpilotdoc.h"
#include "platform/opc/simulateds7200.h"
#include "tests/kerfpilot/plc/plclink.h"
#include "tests/support/tempappfolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The document with its link up on a simulated PLC.
class ParameterList : public ::testing::Test {
protected:
    void SetUp() override {
        doc.AppFolder = folder.Path();
        fs::create_directories(folder.Path() / "ini");
    }

    void StartLink() {
        ASSERT_EQ(doc.Plc.Init(&frame, {&doc.Image, &doc.Job, &doc.DownloadActive, doc.AppFolder}),
                  1);
        plc->Pump();
    }

    fs::path Ini(const char* name) const { return folder.Path() / "ini" / name; }

    TempAppFolder folder;
    std::shared_ptr<opc::SimulatedS7200> plc = std::make_shared<opc::SimulatedS7200>();
    opc::ServerRegistration registration = plc->Register();
    RecordingNotifyWindow frame;
    DefaultSettings defaults;
    CKerfpilotDoc doc{defaults};
};

TEST(SystemParameterLine, ReadsFiveFieldsAndWritesThemWithTabs) {
    const auto line = SystemParameterLine::Parse("ClampTime  2 \t 440\t0 1.5");
    ASSERT_TRUE(line.IsParameter);
    EXPECT_EQ(line.Name, "ClampTime");
    EXPECT_EQ(line.Area, 2);
    EXPECT_EQ(line.Address, 440);
    EXPECT_DOUBLE_EQ(line.Value, 1.5);
    EXPECT_EQ(line.Format(), "ClampTime\t2\t440\t0\t1.50");

    const auto numbersMissing = SystemParameterLine::Parse("Gap x 12abc - ?");
    EXPECT_EQ(numbersMissing.Format(), "Gap\t0\t12\t0\t0.00");
    EXPECT_EQ(SystemParameterLine::Parse("Short 1 2 3").Format(), "Short 1 2 3");
    EXPECT_EQ(SystemParameterLine::Parse("Zero 2 472 0 -0.001").Format(), "Zero\t2\t472\t0\t0.00");
}

TEST_F(ParameterList, SaveTakesTheImagesValues) {
    folder.WriteFile("ini/system.txt",
                     "# clamp\r\n  ClampTime 2 440 0 1.5\r\n\r\nShort 1 2 3\r\n"
                     "Fence 0 5 6 0\r\nStep 1 4 0 0\r\nFar 2 5000 0 7.25\r\nOther 5 0 0 3.25\r\n"
                     "NoItem 2 600 0 8.5\r\nState 1 1994 0 3\r\nBlade 2 448 0 350\r\n");
    plc->SetReal(440, 2.25f);
    plc->SetReal(448, std::numeric_limits<float>::quiet_NaN());
    plc->SetMarker(5, 6, true);
    plc->SetWord(4, 65535);
    StartLink();

    ASSERT_TRUE(doc.SaveSystemParameters());
    // Only the lines whose values changed are written anew; addresses without an item keep
    // their values, as the image never has the PLC's, and so does a real that is no number.
    const std::string expected =
        "# clamp\r\nClampTime\t2\t440\t0\t2.25\r\n\r\nShort 1 2 3\r\nFence\t0\t5\t6\t1.00\r\n"
        "Step\t1\t4\t0\t65535.00\r\nFar 2 5000 0 7.25\r\nOther 5 0 0 3.25\r\n"
        "NoItem 2 600 0 8.5\r\nState 1 1994 0 3\r\nBlade 2 448 0 350\r\n";
    EXPECT_EQ(ReadFileBytes(Ini("system.txt")), expected);
    EXPECT_EQ(ReadFileBytes(Ini("system.bak")), expected);
    EXPECT_TRUE(plc->Marker(1, 0));
    EXPECT_EQ(plc->Calls().back(), "SetState active=1");
}

// A UTF-16LE file with its byte-order mark, as a site's editor saves the list.
std::string Utf16File(std::u16string_view units) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : units) {
        bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    }
    return bytes;
}

struct RoundTrip {
    const char* Name;
    std::string Before;
    std::string After;  // with VD440 2.25 and VD444 4.8 in the PLC
};

class ParameterListRoundTrip : public ParameterList,
                               public ::testing::WithParamInterface<RoundTrip> {};

// Every line the save does not change comes back byte for byte, however damaged; a changed one
// keeps its name's bytes and its line end.
TEST_P(ParameterListRoundTrip, KeepsEveryLineItDoesNotChange) {
    folder.WriteFile("ini/system.txt", GetParam().Before);
    plc->SetReal(440, 2.25f);
    plc->SetReal(444, 4.8f);
    StartLink();
    ASSERT_TRUE(doc.SaveSystemParameters());
    EXPECT_EQ(ReadFileBytes(Ini("system.txt")), GetParam().After);
    EXPECT_EQ(ReadFileBytes(Ini("system.bak")), GetParam().After);
}

const std::string kLongLine = "Long 2 444 " + std::string(100000, 'x');  // four fields
const std::string kUndecodable = "\x81\x7F\xFF\x80";                     // no GBK characters

INSTANTIATE_TEST_SUITE_P(
    , ParameterListRoundTrip,
    ::testing::Values(
        RoundTrip{"LongLine", kLongLine + "\r\nClampTime 2 440 0 1.5\r\n",
                  kLongLine + "\r\nClampTime\t2\t440\t0\t2.25\r\n"},
        RoundTrip{"UndecodableBytes",
                  "#" + kUndecodable + "\r\nBlade" + kUndecodable + " 2 444 0 4.80\r\n" + "Clamp" +
                      kUndecodable + " 2 440 0 1.5\r\n",
                  "#" + kUndecodable + "\r\nBlade" + kUndecodable + " 2 444 0 4.80\r\n" + "Clamp" +
                      kUndecodable + "\t2\t440\t0\t2.25\r\n"},
        RoundTrip{"Utf16", Utf16File(u"# 夹料\r\n夹料时间 2 440 0 1.5\r\n主锯 2 444 0 4.8\r\n"),
                  Utf16File(u"# 夹料\r\n夹料时间\t2\t440\t0\t2.25\r\n主锯 2 444 0 4.8\r\n")},
        RoundTrip{"Utf16OddLength", Utf16File(u"ClampTime 2 440 0 1.5\n") + "\x41",
                  Utf16File(u"ClampTime\t2\t440\t0\t2.25\n") + "\x41"},
        RoundTrip{
            "LineEndsAndNul",
            "Blade 2 444 0 4.8\nGap\r2 428\r\n\r\n\r\nNul 2 440\0 0 1\r\nClampTime 2 440 0 1"s,
            "Blade 2 444 0 4.8\nGap\r2 428\r\n\r\n\r\nNul 2 440\0 0 1\r\nClampTime\t2\t440\t0\t2.25"s},
        RoundTrip{"UnchangedAtTwoDecimals", "ClampTime 2 440 0 2.249\r\n",
                  "ClampTime 2 440 0 2.249\r\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A PLC back from a power cut holds zeros: until the list has gone to it again, its values never
// reach the list or its backup, at the exit or after an entry on F10; a value it refused then
// keeps the site's.
TEST_F(ParameterList, APlcThatMayHaveLostTheListSavesNothingUntilItTookItAgain) {
    const std::string list = "ClampTime 2 440 0 1.5\r\nBladeWidth 2 444 0 4.8\r\n";
    folder.WriteFile("ini/system.txt", list);
    folder.WriteFile("ini/system.bak", list);
    StartLink();
    ASSERT_TRUE(doc.LoadSystemParameters());
    EXPECT_FLOAT_EQ(plc->Real(444), 4.8f);

    doc.OnPlcLinkLost();
    plc->SetReal(440, 0.0f);
    plc->SetReal(444, 0.0f);
    plc->Pump();
    EXPECT_FALSE(doc.SaveSystemParameters());
    EXPECT_FALSE(doc.WriteSystemParameters());
    // The list not taken whole: the refused value is not the PLC's to save.
    plc->RefuseWrites("VD444", 1);
    ASSERT_TRUE(doc.LoadSystemParameters());
    plc->Pump();
    EXPECT_TRUE(doc.SaveSystemParameters());
    EXPECT_EQ(ReadFileBytes(Ini("system.txt")), list);
    EXPECT_EQ(ReadFileBytes(Ini("system.bak")), list);

    ASSERT_TRUE(doc.LoadSystemParameters());
    plc->Pump();
    plc->SetReal(440, 2.0f);  // changed at the saw
    plc->Pump();
    ASSERT_TRUE(doc.SaveSystemParameters());
    const std::string saved = "ClampTime\t2\t440\t0\t2.00\r\nBladeWidth 2 444 0 4.8\r\n";
    EXPECT_EQ(ReadFileBytes(Ini("system.txt")), saved);
    EXPECT_EQ(ReadFileBytes(Ini("system.bak")), saved);
}

TEST_F(ParameterList, SaveWithoutLinkTouchesNothing) {
    folder.WriteFile("ini/system.txt", "ClampTime 2 440 0 1.5\r\n");
    EXPECT_FALSE(doc.SaveSystemParameters());
    EXPECT_EQ(ReadFileBytes(Ini("system.txt")), "ClampTime 2 440 0 1.5\r\n");
    EXPECT_FALSE(fs::exists(Ini("system.bak")));
}

TEST_F(ParameterList, SaveStopsWhenTheMarkerCannotBeWritten) {
    folder.WriteFile("ini/system.txt", "ClampTime 2 440 0 1.5\r\n");
    plc->RefuseItem("M1.0");
    StartLink();
    EXPECT_FALSE(doc.SaveSystemParameters());
    EXPECT_EQ(ReadFileBytes(Ini("system.txt")), "ClampTime 2 440 0 1.5\r\n");
}

TEST_F(ParameterList, SaveThatCannotWriteSaysSo) {
    // system.txt is a folder that cannot be replaced; the list comes from the backup.
    folder.WriteFile("ini/system.txt/keep", "x");
    folder.WriteFile("ini/system.bak", "ClampTime 2 440 0 1.5\r\n");
    StartLink();
    EXPECT_FALSE(doc.SaveSystemParameters());
    EXPECT_EQ(ReadFileBytes(Ini("system.bak")), "ClampTime 2 440 0 1.5\r\n");
}

TEST_F(ParameterList, EmptyListSavesNothing) {
    folder.WriteFile("ini/system.txt", "# only a comment\r\n");
    StartLink();
    EXPECT_FALSE(doc.SaveSystemParameters());
    EXPECT_FALSE(fs::exists(Ini("system.bak")));
}

TEST_F(ParameterList, LoadRoundsWordsAndMarkersAndGoesOnAfterAFailure) {
    folder.WriteFile("ini/system.txt",
                     "Missing 2 600 0 3\r\nLow 0 5 0 0.4\r\nHalf 0 5 1 0.5\r\n"
                     "Step 1 4 0 12.6\r\nGap 2 428 0 0.125\r\nOdd 7 0 0 1\r\n");
    StartLink();
    frame.Messages.clear();
    plc->ClearJournal();
    ASSERT_TRUE(doc.LoadSystemParameters());
    const std::vector<std::string> calls = plc->Calls();
    plc->Pump();
    EXPECT_FALSE(plc->Marker(5, 0));
    EXPECT_TRUE(plc->Marker(5, 1));
    EXPECT_EQ(plc->Word(4), 13);
    EXPECT_FLOAT_EQ(plc->Real(428), 0.125f);
    EXPECT_EQ(doc.Image.VW[2], 13);
    EXPECT_EQ(frame.Messages.front(),
              (SentMessage{plc_message::kPlcUpdate, 255, plc_message::kUpdateFailed}));
    // The line without an item, the list as one write, and the data change.
    EXPECT_EQ(frame.Of(plc_message::kPlcUpdate).size(), 3u);
    EXPECT_EQ(calls.front(), "SetState active=0");
    EXPECT_EQ(calls.back(), "SetState active=1");
}

// A value that is no number a saw holds never reaches the list: the log names it, and the line
// keeps the site's value.
TEST_F(ParameterList, NoNumberASawHoldsReachesTheList) {
    const std::string list =
        "Gap 2 428 0 0.125\r\nBladeDiameter 2 448 0 350\r\n"
        "Feed 2 432 0 2\r\nClampTime 2 440 0 1.5\r\n";
    folder.WriteFile("ini/system.txt", list);
    StartLink();
    plc->SetReal(428, std::numeric_limits<float>::quiet_NaN());
    plc->SetReal(448, 1e30f);
    plc->SetReal(432, -std::numeric_limits<float>::infinity());
    plc->SetReal(440, -2e6f);
    plc->Pump();
    ASSERT_TRUE(doc.SaveSystemParameters());
    EXPECT_EQ(ReadFileBytes(Ini("system.txt")), list);
    const auto logged = [&](const std::string& words) {
        return std::count_if(
            doc.LogLines.begin(), doc.LogLines.end(),
            [&](const std::string& line) { return line.find(words) != std::string::npos; });
    };
    EXPECT_EQ(
        logged("PLC中的机床参数Gap（VD428）为nan，超出允许范围-0.25—0.25，参数表保留原值0.12"), 1);
    EXPECT_EQ(logged("PLC中的机床参数BladeDiameter（VD448）为1000000015047466219876688855040.00，"
                     "超出允许范围0—600，参数表保留原值350.00"),
              1);
    EXPECT_EQ(logged("PLC中的机床参数Feed（VD432）为-inf，"), 1);
    EXPECT_EQ(logged("PLC中的机床参数ClampTime（VD440）为-2000000.00，"), 1);
}

// Only the PLC's own refusal of a parameter stands as a fault; a link lost while the list goes
// out is none, and the list goes again with the others.
TEST_F(ParameterList, ALostLinkIsNoRefusalOfTheList) {
    folder.WriteFile("ini/system.txt", "ClampTime 2 440 0 1.5\r\nBladeWidth 2 444 0 4.8\r\n");
    StartLink();
    const auto refusals = [&] {
        return std::count_if(doc.LogLines.begin(), doc.LogLines.end(), [](const std::string& line) {
            return line.find("未被PLC接受") != std::string::npos;
        });
    };
    plc->DropLink();
    ASSERT_TRUE(doc.LoadSystemParameters());
    plc->Pump();
    EXPECT_EQ(refusals(), 0);
    EXPECT_EQ(doc.Status.FaultLine(), "故障：无");

    plc->RestoreLink();
    plc->Pump();
    plc->RefuseWrites("VD444", 1);
    doc.RetryParameterList();
    plc->Pump();
    EXPECT_EQ(refusals(), 1);
    EXPECT_FLOAT_EQ(plc->Real(440), 1.5f);
}

TEST_F(ParameterList, BackupTakesOverAndIsCopiedBack) {
    folder.WriteFile("ini/system.txt", "\r\n# nothing here\r\n");
    folder.WriteFile("ini/system.bak", "Step 1 4 0 7\r\n");
    EXPECT_FALSE(doc.LoadSystemParameters());  // no link: nothing read or copied
    EXPECT_EQ(ReadFileBytes(Ini("system.txt")), "\r\n# nothing here\r\n");

    StartLink();
    ASSERT_TRUE(doc.LoadSystemParameters());
    EXPECT_EQ(plc->Word(4), 7);
    EXPECT_EQ(ReadFileBytes(Ini("system.txt")), "Step 1 4 0 7\r\n");
}

TEST_F(ParameterList, PasswordIsCheckedAgainstF7Pas) {
    EXPECT_EQ(doc.CheckDebugPassword("anything"), PasswordCheck::FileMissing);

    ASSERT_GE(sodium_init(), 0);
    char hash[crypto_pwhash_STRBYTES];
    const std::string password = "调机2024";
    ASSERT_EQ(crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_MIN,
                                crypto_pwhash_MEMLIMIT_MIN),
              0);
    folder.WriteFile("F7.pas", std::string(hash) + "\r\n");
    EXPECT_EQ(doc.CheckDebugPassword(password), PasswordCheck::Passed);
    EXPECT_EQ(doc.CheckDebugPassword("调机2025"), PasswordCheck::Wrong);
    EXPECT_EQ(doc.CheckDebugPassword(""), PasswordCheck::Wrong);

    folder.WriteFile("F7.pas", "plain text, no hash\r\n");
    EXPECT_EQ(doc.CheckDebugPassword("plain text, no hash"), PasswordCheck::Wrong);

    // The line the README makes with Debian's argon2 tool.
    folder.WriteFile("F7.pas",
                     "$argon2id$v=19$m=4096,t=3,p=1$b0JjZ2M5QzFsL0NpWk93R2ZwSXNtQT09$"
                     "p9GMhhq1PDjsE2rNN1zuuT07ilQ/8AXPCs2dxWOE+iQ\n");
    EXPECT_EQ(doc.CheckDebugPassword(password), PasswordCheck::Passed);
    EXPECT_EQ(doc.CheckDebugPassword("调机2025"), PasswordCheck::Wrong);
}

}  // namespace
