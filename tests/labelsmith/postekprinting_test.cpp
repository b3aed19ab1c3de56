/*
 * Tests the label printer job against RecordingSdk, a recording fake of the printer SDK.
 * RunPostekJob opens a port, falling back to the G-3106 name, sends a fixed setup, draws the
 * items, prints and closes; tests compare the exact list of calls. RecordingSdk logs each call as
 * text, counts calls by name and fails chosen occurrences, so tests can check which failures end
 * the job, which are passed over, and what reason text reaches PrintFailureText. Further tests
 * send items through SendLabelItems at a given dot size and check text and barcode data
 * conversion, printer names and symbology codes.
 */
#include "labelsmith/postekprinting.h"

#include <gtest/gtest.h>

#include <map>

#include "labelsmith/labeleditor.h"
#include "labelsmith/labelformatfile.h"
#include "platform/postek/winpsk.h"
#include "platform/text/encoding.h"
#include "tests/labelsmith/itemfixture.h"

namespace {

// Counts start at 1, so occurrence 0 never equals a count and Log reads it as failing every call
// of that name.
constexpr int kEveryTime = 0;

// Records every call as text; a call named in FailAt returns 1 at its given occurrence, and
// the library's last error text is then its text in Reasons (by the printer name for OpenPort).
class RecordingSdk : public LabelPrinterSdk {
public:
    // Calls holds the log in call order; tests compare it whole against the expected job.
    std::vector<std::string> Calls;
    std::map<std::string, int> FailAt;
    std::map<std::string, std::string> Reasons;

    int OpenPort(const std::string& name) override { return Log("OpenPort(" + name + ")"); }
    int ClosePort() override { return Log("ClosePort"); }
    int ClearBuffer() override { return Log("ClearBuffer"); }
    int SetLabelHeight(int h, int gap) override { return Log(Text("SetLabelHeight", h, gap)); }
    int SetLabelWidth(int w) override { return Log(Text("SetLabelWidth", w)); }
    int SetDarkness(int d) override { return Log(Text("SetDarkness", d)); }
    int SetPrintSpeed(int s) override { return Log(Text("SetPrintSpeed", s)); }
    int DrawLineOr(int x, int y, int w, int h) override {
        return Log(Text("DrawLineOr", x, y, w, h));
    }
    int DrawTextTrueTypeW(int x, int y, int fontHeight, int fontWidth, const std::u16string& face,
                          int direction, int weight, int italic, int underline, int strikeOut,
                          const std::string& id, const std::string& text) override {
        // The face and the code-page text are converted to UTF-8 so expectations can be written as
        // plain strings.
        return Log(Text("DrawText", x, y, fontHeight, fontWidth, direction, weight, italic,
                        underline, strikeOut) +
                   " " + text::Utf16ToUtf8(face) + " id " + id + " " + text::CodePageToUtf8(text));
    }
    int DrawBarcode(int x, int y, int direction, const std::string& code, int narrow, int wide,
                    int height, char flag, const std::string& data) override {
        // The flag is appended as a character, so kBarcodeDigitsShown appears as B.
        return Log(Text("DrawBarcode", x, y, direction, narrow, wide, height) + " " + code + " " +
                   flag + " " + data);
    }
    int PrintLabel(int copies, int sets) override { return Log(Text("PrintLabel", copies, sets)); }
    std::string LastErrorText() override { return lastError_; }

private:
    template <typename... Args>
    static std::string Text(const std::string& name, Args... args) {
        std::string out = name + "(";
        ((out += std::to_string(args) + ","), ...);
        out.back() = ')';
        return out;
    }
    int Log(const std::string& call) {
        Calls.push_back(call);
        // Calls without arguments are logged bare; find then gives npos and the whole string is
        // the name.
        const std::string name = call.substr(0, call.find('('));
        // Counted per name, so the fourth DrawLineOr is occurrence 4 whatever came between.
        const int count = ++counts_[name];
        const auto fail = FailAt.find(name);
        const bool failed =
            fail != FailAt.end() && (fail->second == kEveryTime || fail->second == count);
        // OpenPort reasons are looked up by the whole call, so each printer name can carry its own
        // text.
        const auto reason = Reasons.find(name == "OpenPort" ? call : name);
        // Every call resets the last error, so LastErrorText only describes the latest call, and
        // only when that call failed.
        lastError_ = failed && reason != Reasons.end() ? reason->second : "";
        // A failure returns 1 and success 0.
        return failed;
    }
    std::map<std::string, int> counts_;
    std::string lastError_;
};

// A 60 x 40 mm label shown 600 x 400 pixels at (50, 20): one pixel is 705/600 dots across.
CPrintTemplate Label() {
    CPrintTemplate layout;
    // At 11.75 dots a millimetre, 60 by 40 mm is 705 by 470 dots, so one pixel is 1.175 dots each
    // way.
    layout.LabelRectangle = {50, 20, 650, 420};
    return layout;
}

const std::vector<std::string> kValues = {"A01", "AB-12"};
// Sent in this order once the port opens: height 470 with gap 20, width 705, darkness 20, speed 5.
const std::vector<std::string> kSetUp = {"ClearBuffer", "SetLabelHeight(470,20)",
                                         "SetLabelWidth(705)", "SetDarkness(20)",
                                         "SetPrintSpeed(5)"};

// Builds the expected log of a job that runs through: open, setup, the item calls, one print of
// one copy, close.
std::vector<std::string> Job(std::vector<std::string> items, const std::string& port = "P") {
    std::vector<std::string> calls = {"OpenPort(" + port + ")"};
    calls.insert(calls.end(), kSetUp.begin(), kSetUp.end());
    calls.insert(calls.end(), items.begin(), items.end());
    calls.push_back("PrintLabel(1,1)");
    calls.push_back("ClosePort");
    return calls;
}

TEST(PostekJob, SixtyByFortyLabelSendsSetUpItemsAndPrint) {
    CPrintTemplate layout = Label();
    layout.AddItem(Item(ItemKind::HorizontalLine, {50, 20, 650, 21}));
    RecordingSdk sdk;
    EXPECT_EQ(RunPostekJob(sdk, "P", layout, kValues), PostekJobResult::Printed);
    // The full-width line at the label's top-left becomes (0, 0), 600 px x 1.175 = 705 dots long
    // and 1 dot high.
    EXPECT_EQ(sdk.Calls, Job({"DrawLineOr(0,0,705,1)"}));
}

TEST(PostekJob, AFailedPortFallsBackToTheG3106) {
    CPrintTemplate layout = Label();
    layout.AddItem(Item(ItemKind::HorizontalLine, {50, 20, 650, 21}));
    RecordingSdk sdk;
    sdk.FailAt = {{"OpenPort", 1}};
    // The result is not checked here, only that the second open uses the fallback name and the job
    // then runs as usual.
    RunPostekJob(sdk, "Office laser", layout, kValues);
    std::vector<std::string> expected = Job({"DrawLineOr(0,0,705,1)"}, "POSTEK G-3106");
    expected.insert(expected.begin(), "OpenPort(Office laser)");
    EXPECT_EQ(sdk.Calls, expected);
}

TEST(PostekJob, FailuresEndTheJobAsTheRulesSay) {
    struct Case {
        std::string failing;
        int occurrence;
        PostekJobResult result;
        std::vector<std::string> calls;
    };
    CPrintTemplate layout = Label();
    layout.AddItem(Item(ItemKind::HorizontalLine, {50, 20, 650, 21}));
    layout.AddItem(Item(ItemKind::VerticalLine, {50, 20, 51, 420}));
    // The second OpenPort never comes, since the first open succeeds. A failed setup call is
    // followed straight by ClosePort. A failed draw leaves the later items unsent but the label
    // still prints. A refused PrintLabel ends as NotTaken, and the port is closed all the same.
    const std::vector<Case> cases = {
        {"OpenPort", 2, PostekJobResult::Printed,
         Job({"DrawLineOr(0,0,705,1)", "DrawLineOr(0,0,1,470)"})},
        {"ClearBuffer",
         1,
         PostekJobResult::SetupFailed,
         {"OpenPort(P)", "ClearBuffer", "ClosePort"}},
        {"SetPrintSpeed",
         1,
         PostekJobResult::SetupFailed,
         {"OpenPort(P)", "ClearBuffer", "SetLabelHeight(470,20)", "SetLabelWidth(705)",
          "SetDarkness(20)", "SetPrintSpeed(5)", "ClosePort"}},
        {"DrawLineOr", 1, PostekJobResult::Printed, Job({"DrawLineOr(0,0,705,1)"})},
        {"PrintLabel", 1, PostekJobResult::NotTaken,
         Job({"DrawLineOr(0,0,705,1)", "DrawLineOr(0,0,1,470)"})},
    };
    for (const Case& c : cases) {
        RecordingSdk sdk;
        sdk.FailAt = {{c.failing, c.occurrence}};
        EXPECT_EQ(RunPostekJob(sdk, "P", layout, kValues), c.result) << c.failing;
        EXPECT_EQ(sdk.Calls, c.calls) << c.failing;
    }

    // A port that opens under neither name: only the two attempts and the close.
    RecordingSdk closed;
    closed.FailAt = {{"OpenPort", kEveryTime}};
    EXPECT_EQ(RunPostekJob(closed, "P", layout, kValues), PostekJobResult::NoPort);
    EXPECT_EQ(closed.Calls,
              (std::vector<std::string>{"OpenPort(P)", "OpenPort(POSTEK G-3106)", "ClosePort"}));
}

// What the library says of a failure reaches the user's message: the queue and why.
TEST(PostekJob, AFailedJobCarriesTheLibrarysReasonToTheMessage) {
    CPrintTemplate layout = Label();
    layout.AddItem(Item(ItemKind::HorizontalLine, {50, 20, 650, 21}));
    const std::string notAccepting = "LBL-A1：队列不接受作业（维修中）";
    const std::string noQueue = "POSTEK G-3106：没有这个打印队列";
    struct Case {
        std::map<std::string, int> failAt;
        PostekJobResult result;
        std::string reason;
    };
    // Both failed opens give their reasons, the named printer first, joined by a newline. A
    // printed job clears reason, so "left over" is gone. After the fallback opens, only the
    // failing PrintLabel's reason is kept. A failing setup call carries its own reason.
    const std::vector<Case> cases = {
        {{{"OpenPort", kEveryTime}}, PostekJobResult::NoPort, notAccepting + "\n" + noQueue},
        {{{"OpenPort", 1}}, PostekJobResult::Printed, ""},  // the fallback printed it
        {{{"OpenPort", 1}, {"PrintLabel", 1}},
         PostekJobResult::NotTaken,
         "POSTEK G-3106：没有回答"},
        {{{"SetDarkness", 1}}, PostekJobResult::SetupFailed, "LBL-A1：调度程序已停止"},
    };
    for (const Case& c : cases) {
        RecordingSdk sdk;
        sdk.FailAt = c.failAt;
        sdk.Reasons = {{"OpenPort(LBL-A1)", notAccepting},
                       {"OpenPort(POSTEK G-3106)", noQueue},
                       {"PrintLabel", "POSTEK G-3106：没有回答"},
                       {"SetDarkness", "LBL-A1：调度程序已停止"}};
        std::string reason = "left over";
        EXPECT_EQ(RunPostekJob(sdk, "LBL-A1", layout, kValues, &reason), c.result) << c.reason;
        EXPECT_EQ(reason, c.reason);
    }
    // PrintFailureText puts the reason on its own line after the message, leaves the line out when
    // there is no reason, and gives nothing for a printed job.
    EXPECT_EQ(PrintFailureText(PostekJobResult::NotTaken, "LBL-A1：队列不接受作业"),
              "标签打印机没有接受标签，标签未打印。\n原因：LBL-A1：队列不接受作业");
    EXPECT_EQ(PrintFailureText(PostekJobResult::NotTaken), "标签打印机没有接受标签，标签未打印。");
    EXPECT_EQ(PrintFailureText(PostekJobResult::Printed, "anything"), std::nullopt);

    // A queue that fails the same way under both names is said once.
    RecordingSdk same;
    // Every open fails with the same text, which is expected once in reason.
    same.FailAt = {{"OpenPort", kEveryTime}};
    same.Reasons = {{"OpenPort(POSTEK G-3106)", noQueue}};
    std::string reason;
    EXPECT_EQ(RunPostekJob(same, "POSTEK G-3106", layout, kValues, &reason),
              PostekJobResult::NoPort);
    EXPECT_EQ(reason, noQueue);
}

// A label whose fate the queue left open is never said not printed.
TEST(PostekJob, ALabelOfUnknownFateIsSaidSoNotAsNotPrinted) {
    EXPECT_EQ(PrintJobResult(PTK_FATE_UNKNOWN), PostekJobResult::FateUnknown);
    const std::string said = *PrintFailureText(PostekJobResult::FateUnknown);
    // The message for FateUnknown must not use the not-printed wording and must say the fate is
    // not known.
    EXPECT_EQ(said.find("未打印"), std::string::npos) << said;
    EXPECT_NE(said.find("不知道标签是否已打印"), std::string::npos) << said;
}

TEST(PostekJob, WithoutSampleValuesTheFixedItemsPrintAndTheBoundOnesAreLeftOut) {
    CPrintTemplate layout = Label();
    CLabelItem text = Item(ItemKind::StaticText, {50, 20, 250, 60});
    text.Text = "侧板";
    text.FieldIndex = 0;  // the text dialog's selection: a static text is never bound
    text.TextFormat = kTextSingleLine;
    CLabelItem boundText = text;
    boundText.Kind = ItemKind::DynamicText;
    CLabelItem ownBarcode = Item(ItemKind::Barcode, {50, 100, 650, 200});
    ownBarcode.Text = "0123456789123";
    ownBarcode.FieldIndex = -1;
    ownBarcode.DigitsFlag = kBarcodeDigitsShown;
    ownBarcode.Symbology = 13;
    CLabelItem boundBarcode = ownBarcode;
    boundBarcode.FieldIndex = 1;
    for (const CLabelItem& item : {Item(ItemKind::HorizontalLine, {50, 20, 650, 21}), boundText,
                                   text, boundBarcode, ownBarcode}) {
        layout.AddItem(item);
    }
    RecordingSdk sdk;
    // With no values the static text prints its own text despite FieldIndex 0, the own-value
    // barcode prints, and the bound dynamic text and bound barcode are left out.
    EXPECT_EQ(RunPostekJob(sdk, "P", layout, {}), PostekJobResult::Printed);
    // Font height 40 px x 1.175 = 47 dots. The barcode's y is 80 px x 1.175 = 94 and its 100 px
    // height gives 117.5, sent as 117. Its last digit becomes the check digit of 012345678912: 21
    // + 3 x 27 = 102, so 8.
    EXPECT_EQ(sdk.Calls,
              Job({"DrawLineOr(0,0,705,1)", "DrawText(0,0,47,0,1,400,0,0,0) Arial id 1 侧板",
                   "DrawBarcode(0,94,0,4,8,117) E30 B 0123456789128"}));

    // Only bound items, or none at all: nothing would print, and the printer is not touched.
    for (const CPrintTemplate& empty : {Label(), [&] {
                                            CPrintTemplate bound = Label();
                                            bound.AddItem(boundText);
                                            bound.AddItem(boundBarcode);
                                            return bound;
                                        }()}) {
        RecordingSdk untouched;
        EXPECT_EQ(RunPostekJob(untouched, "P", empty, {}), PostekJobResult::NothingToPrint);
        EXPECT_TRUE(untouched.Calls.empty());
        // Even with nothing sent, the user still gets a message.
        EXPECT_TRUE(PrintFailureText(PostekJobResult::NothingToPrint).has_value());
    }
}

TEST(PostekJob, AnEmptyLabelRectPrintsNothing) {
    CPrintTemplate layout;
    layout.AddItem(Item(ItemKind::HorizontalLine, {50, 20, 650, 21}));
    RecordingSdk sdk;
    // A default template has an empty label rect, and the job stops before opening a port.
    EXPECT_EQ(RunPostekJob(sdk, "P", layout, kValues), PostekJobResult::EmptyLabel);
    EXPECT_TRUE(sdk.Calls.empty());
}

// A damaged file with edges and a border at the ends of their range, on a label rect likewise:
// loading, rescaling and printing it stay within int.
TEST(PostekJob, ExtremeGeometryFromAFilePrints) {
    CPrintTemplate stored;
    stored.LabelRectangle = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    CLabelItem box = Item(ItemKind::Rectangle, {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN});
    box.BorderWidth = INT32_MIN;
    stored.Items = {box, Item(ItemKind::HorizontalLine, {INT32_MIN, 0, INT32_MAX, 1})};
    CPrintTemplate layout;
    FieldList fields;
    // The extremes go through the label file format and are loaded before printing.
    label_format::Apply(label_format::Decode(label_format::Encode(stored, FieldList{})), layout,
                        fields);
    RecordingSdk sdk;
    EXPECT_EQ(RunPostekJob(sdk, "P", layout, kValues), PostekJobResult::Printed);
    // Shrinking the label to one pixel and growing it back rescales the loaded items twice;
    // printing must still succeed.
    layout.SetLabelRect({0, 0, 1, 1});
    layout.SetLabelRect({0, 0, 600, 400});
    EXPECT_EQ(RunPostekJob(sdk, "P", layout, kValues), PostekJobResult::Printed);
}

TEST(PostekItems, RectangleSendsFourEdgesOfItsBorderWidth) {
    CPrintTemplate layout = Label();
    CLabelItem box = Item(ItemKind::Rectangle, {50, 20, 650, 420});
    box.BorderWidth = 3;
    layout.AddItem(box);
    RecordingSdk sdk;
    // The 600 by 400 px label maps to 705 by 470 dots. The border is sent as four bars, top,
    // right, left, bottom, each 3 dots thick; the right and bottom bars sit inside the edge at 705
    // - 3 = 702 and 470 - 3 = 467.
    SendLabelItems(sdk, layout, kValues, 705, 470);
    EXPECT_EQ(sdk.Calls,
              (std::vector<std::string>{"DrawLineOr(0,0,705,3)", "DrawLineOr(702,0,3,470)",
                                        "DrawLineOr(0,0,3,470)", "DrawLineOr(0,467,705,3)"}));
}

TEST(PostekItems, AReversedLineIsSentWithAPositiveSize) {
    CPrintTemplate layout = Label();
    layout.AddItem(Item(ItemKind::HorizontalLine, {650, 21, 50, 20}));
    RecordingSdk sdk;
    SendLabelItems(sdk, layout, kValues, 705, 470);
    // {650, 21, 50, 20} is put in order as {50, 20, 650, 21} before it is scaled.
    EXPECT_EQ(sdk.Calls, (std::vector<std::string>{"DrawLineOr(0,0,705,1)"}));
}

TEST(PostekItems, TextsAreNumberedAndTakeTheirFieldValues) {
    CPrintTemplate layout = Label();
    CLabelItem fixed = Item(ItemKind::StaticText, {50, 20, 250, 60});
    fixed.Text = "板号";
    fixed.FieldIndex = 1;  // stored by the dialog, never used for printing
    CLabelItem field = fixed;
    field.Kind = ItemKind::DynamicText;
    field.FieldIndex = 0;
    field.TextFormat = kTextSingleLine | kTextCentred;
    CLabelItem unbound = field;
    unbound.FieldIndex = -1;
    unbound.Rotation = 1;
    CLabelItem outside = field;
    outside.FieldIndex = 9;
    layout.AddItem(fixed);
    layout.AddItem(Item(ItemKind::HorizontalLine, {50, 20, 650, 21}));
    layout.AddItem(field);
    layout.AddItem(unbound);
    layout.AddItem(outside);
    RecordingSdk sdk;
    // 600 by 400 dots for the 600 by 400 px label: one pixel is one dot. Text ids count texts
    // only, so the line between them takes none.
    SendLabelItems(sdk, layout, kValues, 600, 400);
    // The static text ignores FieldIndex 1. The centred bound text starts at the box's middle, x
    // 100, with direction 5; the unbound turned copy sends its own text at (0, 20), direction 6
    // and font height 200, the box width; field 9, past the values, sends an empty text.
    EXPECT_EQ(sdk.Calls,
              (std::vector<std::string>{"DrawText(0,0,40,0,1,400,0,0,0) Arial id 1 板号",
                                        "DrawLineOr(0,0,600,1)",
                                        "DrawText(100,0,40,0,5,400,0,0,0) Arial id 2 A01",
                                        "DrawText(0,20,200,0,6,400,0,0,0) Arial id 3 板号",
                                        "DrawText(100,0,40,0,5,400,0,0,0) Arial id 4 "}));
}

// EAN-13 sends its digits with their check digit, the other symbologies the value as it stands;
// a barcode whose field has no value, drawing nothing on the screen, sends nothing.
TEST(PostekItems, BarcodesSendTheirSymbologysDataPlacedByRotation) {
    struct Case {
        int rotation;
        int symbology;
        int field;
        std::string call;
    };
    // On the label the item is {10, 20, 310, 110}, 300 by 90. Rotation 0 starts at its top-left
    // with height 90; rotation 1 at its bottom-left, direction 3, height 300; rotation 2 at its
    // bottom-right, direction 2. Field 7 has no value, so nothing is sent. Rotation 5 is outside
    // 0..3 and is sent at (0, 0) with height 0, and symbology 0 goes out as 2U.
    const std::vector<Case> cases = {
        {0, 13, -1, "DrawBarcode(10,20,0,4,8,90) E30 B 0123456789128"},
        {1, 4, 1, "DrawBarcode(10,110,3,4,8,300) 1A B AB-12"},
        {2, 25, -1, "DrawBarcode(310,110,2,4,8,90) 1 B 0123456789123"},
        {3, 13, 7, ""},
        {5, 0, -1, "DrawBarcode(0,0,0,4,8,0) 2U B 0123456789123"},
    };
    for (const Case& c : cases) {
        CPrintTemplate layout = Label();
        CLabelItem barcode = Item(ItemKind::Barcode, {60, 40, 360, 130});
        barcode.Text = "0123456789123";
        barcode.FieldIndex = c.field;
        barcode.Rotation = c.rotation;
        barcode.Symbology = c.symbology;
        barcode.DigitsFlag = kBarcodeDigitsShown;
        layout.AddItem(barcode);
        RecordingSdk sdk;
        SendLabelItems(sdk, layout, kValues, 600, 400);
        EXPECT_EQ(sdk.Calls,
                  c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call})
            << c.rotation;
    }
}

TEST(PostekText, LongTextIsCutAtACharacterBoundary) {
    std::string text = "a";
    for (int i = 0; i < 100; ++i) {
        text += "板";
    }
    // The printer text is cut to 127 bytes without splitting a character: 1 + 63 x 2 = 127, while
    // a 64th character would need 129.
    const std::string bytes = ToPrinterText(text);
    EXPECT_EQ(bytes.size(), 127u);  // "a" and 63 two-byte characters
    EXPECT_EQ(text::CodePageToUtf8(bytes), text.substr(0, 1 + 63 * 3));
    EXPECT_EQ(ToPrinterText(std::string(300, '7')).size(), 127u);
}

TEST(PostekText, BarcodeDataKeepsDigitsOnly) {
    // Non-digits are dropped, the digits padded with zeros to 12 and a check digit added: 1 + 3 x
    // 2 = 7, so 3. Past 13 digits only the 13th becomes the check digit and the rest are kept.
    EXPECT_EQ(BarcodeData("AB-12"), "1200000000003");
    EXPECT_EQ(BarcodeData("0123456789123"), "0123456789128");
    EXPECT_EQ(BarcodeData("01234567891234567"), "01234567891284567");
}

TEST(PostekPrinters, NamesAndCodes) {
    EXPECT_TRUE(IsPostekPrinter("my postek G3000"));
    EXPECT_FALSE(IsPostekPrinter("Office laser"));
    // Both sizes work out at 11.75 dots a millimetre.
    EXPECT_EQ(MmToDots(60.0f), 705);
    EXPECT_EQ(MmToDots(40.0f), 470);
    // The code table has 22 entries; symbology numbers outside it, below or above, map to "1".
    EXPECT_EQ(BuildPrinterCodeTable().size(), 22u);
    EXPECT_EQ(PrinterCodeFor(21), "1E");
    EXPECT_EQ(PrinterCodeFor(-1), "1");
    EXPECT_EQ(PrinterCodeFor(25), "1");
}

}  // namespace
