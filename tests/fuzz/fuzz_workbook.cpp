// The workbook opened, every cell read, saved and reopened. Rules: a refused file is left as it
// was; a workbook that opens saves and reopens to the same sheets and cells.

#include <sstream>

#include "kerfpilot/xls/xlsworkbook.h"
#include "platform/text/encoding.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

// Every sheet's name and cells, as delimited text.
std::string Content(CXlsWorkbook& book) {
    std::ostringstream out;
    for (int i = 0; i < book.SheetCount(); ++i) {
        std::u16string wide;
        std::string name;
        if (!book.GetSheetName(i, name) && book.GetSheetName(i, wide)) {
            name = text::Utf16ToUtf8(wide);
        }
        out << "sheet " << name.size() << ':' << name << '\n';
        book.SheetAt(i)->WriteDelimited(out, '\t', '"');
    }
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [input, path] = TakeInput(data, size, "book.xls");
    CXlsWorkbook book;
    if (!book.Open(path.string())) {
        Require(ReadBytes(path) == input, "a refused workbook is left as it was");
        return 0;
    }
    const std::string content = Content(book);
    Require(ReadBytes(path) == input, "opening a workbook leaves the file as it was");
    Require(book.Save(), "a workbook that opened saves");
    CXlsWorkbook reopened;
    Require(reopened.Open(path.string()), "a saved workbook opens");
    Require(Content(reopened) == content, "a saved workbook reopens to the same content");
    return 0;
}
