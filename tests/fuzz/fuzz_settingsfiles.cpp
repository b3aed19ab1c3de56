// The settings files: ini/limit.txt (and limit.bak), ini/init.dat, printinfo.ini and
// ini/cutdirect.dat, each made of the input. Rules: reading a file never changes it; print
// settings that load save and load again to the same values.

#include "kerfpilot/base/defaultsettings.h"
#include "kerfpilot/base/printsettings.h"
#include "kerfpilot/base/settingsfiles.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [input, limits] = TakeInput(data, size, "ini/limit.txt");
    const std::filesystem::path& folder = FuzzFolder();
    // limit.bak is the input with its first line dropped, so that a limit.txt that lacks its last
    // line meets a limit.bak that may be complete.
    const std::size_t firstLineEnd = input.find('\n');
    const std::string_view rest = firstLineEnd == std::string_view::npos
                                      ? std::string_view{}
                                      : input.substr(firstLineEnd + 1);
    const auto limitCopy = WriteInput("ini/limit.bak", rest);
    const auto initDat = WriteInput("ini/init.dat", input);
    const auto printInfo = WriteInput("printinfo.ini", input);
    const auto cutDirect = WriteInput("ini/cutdirect.dat", input);

    DefaultSettings settings;
    settings.ReadBladeThickness(folder);
    settings.ReadLimits(folder);
    ReadInt32File(cutDirect);
    ReadFloatFile(initDat);
    PrintSettings print;
    const bool loaded = print.Load(printInfo);
    Require(ReadBytes(initDat) == input && ReadBytes(printInfo) == input &&
                ReadBytes(cutDirect) == input && ReadBytes(limitCopy) == rest,
            "reading settings leaves their files as they were");
    const std::string limitText = ReadBytes(limits);
    Require(limitText == input || limitText == rest,
            "limit.txt is left as it was or takes a complete limit.bak");
    if (loaded) {
        Require(print.Save(printInfo), "loaded print settings save");
        PrintSettings again;
        Require(again.Load(printInfo) && again.PrintMode == print.PrintMode &&
                    again.Collate == print.Collate && again.TruncateText == print.TruncateText &&
                    again.DigitsOnly == print.DigitsOnly && ReadBytes(printInfo) == input,
                "print settings save and load to the same values");
    }
    return 0;
}
