/*
 * Reads and writes the six stored fields in a fixed order: four int32 values and two floats, 24
 * bytes in all. PrinterName is never written.
 */
#include "kerfpilot/base/printsettings.h"

#include "kerfpilot/base/settingsfiles.h"
#include "platform/text/bytecodec.h"
#include "platform/text/files.h"

bool PrintSettings::Load(const std::filesystem::path& path) {
    const auto bytes = ReadSiteFile(path);
    // A file of any other length is not read at all, so every field keeps its value.
    if (!bytes || bytes->size() != kFileSize) {
        return false;
    }
    text::ByteReader in(*bytes);
    PrintMode = in.GetInt32();
    LabelWidth = in.GetFloat();
    LabelHeight = in.GetFloat();
    Collate = in.GetInt32();
    TruncateText = in.GetInt32();
    DigitsOnly = in.GetInt32();
    return true;
}

bool PrintSettings::Save(const std::filesystem::path& path) const {
    std::string bytes;
    text::ByteWriter out(bytes);
    out.PutInt32(PrintMode);
    out.PutFloat(LabelWidth);
    out.PutFloat(LabelHeight);
    out.PutInt32(Collate);
    out.PutInt32(TruncateText);
    out.PutInt32(DigitsOnly);
    return files::ReplaceFile(path, bytes);
}
