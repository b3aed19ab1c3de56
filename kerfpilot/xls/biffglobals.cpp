/*
 * Holds the workbook globals substream as typed records and moves them between bytes and objects.
 * Read hands each record code to a lambda that reads the codes it knows and answers nullopt for
 * the rest, leaving those to ReadSubstream. Write emits the kept records in one fixed order ending
 * with the EOF, and RecordSize adds up the same records, so that a buffer sized by it holds what
 * Write puts out.
 */
#include "kerfpilot/xls/biffglobals.h"

std::size_t CBiffGlobals::Read(BiffBytes stream) {
    return ReadSubstream(stream, eof,
                         [this](int code, BiffBytes here) -> std::optional<std::size_t> {
                             switch (code) {
                                 case biff::kBof:
                                     return bof.Read(here);
                                 case biff::kWindow1:
                                     return window1.Read(here);
                                 case biff::kFont:
                                     // Fonts, XFs, styles and bound sheets append one element per
                                     // record, keeping file order; BOF, WINDOW1 and SST are single
                                     // objects that a repeated record reads over again.
                                     return ReadAppended(fonts, here);
                                 case biff::kXf:
                                     return ReadAppended(xfs, here);
                                 case biff::kStyle:
                                     return ReadAppended(styles, here);
                                 case biff::kBoundSheet:
                                     return ReadAppended(boundSheets, here);
                                 case biff::kSst:
                                     return sst.Read(here);
                                 default:
                                     return std::nullopt;
                             }
                         });
}

std::size_t CBiffGlobals::Write(char* out) {
    std::size_t written = bof.Write(out);
    written += window1.Write(out + written);
    written += WriteRecords(fonts, out + written);
    written += WriteRecords(xfs, out + written);
    written += WriteRecords(styles, out + written);
    written += WriteRecords(boundSheets, out + written);
    written += sst.Write(out + written);
    return written + eof.Write(out + written);
}

std::uint32_t CBiffGlobals::RecordSize() {
    return bof.RecordSize() + window1.RecordSize() + SumRecordSizes(fonts) + SumRecordSizes(xfs) +
           SumRecordSizes(styles) + SumRecordSizes(boundSheets) + sst.RecordSize() +
           eof.RecordSize();
}
