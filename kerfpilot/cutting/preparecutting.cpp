/*
 * Drives the prepare-cutting dialog's state. The start, current and continuous lists are filled
 * with 1-based group numbers. Typing or choosing in one list refills the others through
 * FillStartingAt or Fill, and each edit goes through Edited, which sets the hint and re-arms the
 * two-step OK. PressOk first only asks for confirmation. On the next press it reads the list texts
 * back into the 0-based counters, checks them with GroupsFormARun, and checks the sheets field
 * with ReadSheets. Message texts come from the language table by position, with kBuiltInMessages
 * at the same index as fallback.
 */
#include "kerfpilot/cutting/preparecutting.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "kerfpilot/controls/keypadentry.h"
#include "kerfpilot/cutting/labelprinterjob.h"
#include "platform/text/strings.h"

namespace {

// Message positions of the dialog's language table with their built-in texts.
constexpr const char* kBuiltInMessages[] = {
    "提示：连续组数改变",  // 0: typed into the continuous list
    "确定",
    "提示：当前组号改变",  // 2: typed into the current list
    "确定",
    "提示：起始组号改变",  // 4: typed into the start list
    "确定",
    "提示：连续组数改变",  // 6: chosen from the continuous list
    "确定",
    "提示：当前组号改变",  // 8: chosen from the current list
    "确定",
    "提示：起始组号改变",  // 10: chosen from the start list
    "确定",
    "最终确认",
    "提示：请点击 [最终确认] 按钮即可按编组数据加工",
    "确定",
    "提示：输入编组数据不合法",
};

// These positions follow the six edit hint/OK pairs; each hint sits at an even index with its OK
// text at the next one, which Edited relies on.
constexpr std::size_t kFinalConfirmation = 12;
constexpr std::size_t kConfirmationHint = 13;
constexpr std::size_t kInvalidOk = 14;
constexpr std::size_t kInvalidHint = 15;

// Gives the hint position for typing into a list; Choose adds 6 to reach the chosen-from message
// of the same list.
std::size_t TypedHint(GroupList list) {
    switch (list) {
        case GroupList::Continuous:
            return 0;
        case GroupList::Current:
            return 2;
        case GroupList::Start:
            return 4;
    }
    return 0;
}

// Lower-cases byte by byte through unsigned char, so tolower never receives a negative value.
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

// The item the text names: the one it equals, else the first in list order that it begins;
// letter case ignored. -1 for an empty text or one that begins no item.
int FindGroupItem(const std::vector<std::string>& items, std::string_view text) {
    // Every item begins with the empty string, so without this return the prefix search would pick
    // item 0.
    if (text.empty()) {
        return -1;
    }
    const std::string wanted = Lowered(text);
    int firstBegun = -1;
    for (int i = 0; i < std::ssize(items); ++i) {
        const std::string item = Lowered(items[i]);
        if (item == wanted) {
            return i;
        }
        // An exact match later in the list still beats an earlier prefix. For items 10, 1 the text
        // 1 records index 0 as begun, then returns 1 on equality.
        if (firstBegun < 0 && item.starts_with(wanted)) {
            firstBegun = i;
        }
    }
    return firstBegun;
}

void SelectFirst(GroupListState& list) {
    // An empty list has selection -1 and an empty text.
    list.Selection = list.Items.empty() ? -1 : 0;
    list.Text = list.Items.empty() ? std::string() : list.Items.front();
}

// The numbers from first to last by step (1 or -1), the first selected; none when the step
// never reaches last.
void Fill(GroupListState& list, int first, int last, int step) {
    list.Items.clear();
    // Fill(list, 4, 0, -1) yields 4 3 2 1 0. When first is already past last, as with 1 to 0 for
    // zero groups, the list stays empty.
    for (int value = first; step > 0 ? value <= last : value >= last; value += step) {
        list.Items.push_back(std::to_string(value));
    }
    SelectFirst(list);
}

// Whole millimetres of a stored label size; a size outside int is no size.
int WholeMillimetres(float size) {
    // Truncates toward zero, so 62.7 gives 62 and -0.5 gives 0; NaN fails both comparisons and
    // also gives 0.
    const double whole = std::trunc(static_cast<double>(size));
    return whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max()
               ? static_cast<int>(whole)
               : 0;
}

// The sheets field takes an integer: a sign and digits, no point.
bool ReadSheets(std::string_view text, int& sheets) {
    // Blank text, a decimal point or the absence of any digit is rejected before ParseInt sees the
    // text.
    const std::string_view trimmed = text::Trim(text);
    if (trimmed.empty() || trimmed.find('.') != std::string_view::npos ||
        trimmed.find_first_of("0123456789") == std::string_view::npos) {
        return false;
    }
    return ParseInt(trimmed, sheets);
}

}  // namespace

void PrepareCuttingModel::SetCounters(int groupCount, int currentGroup, int startGroup,
                                      int continuousCount, int totalSheets, int remainingSheets,
                                      int sheetsInLoad) {
    groupCount_ = groupCount;
    currentGroup_ = currentGroup;
    startGroup_ = startGroup;
    continuousCount_ = continuousCount;
    totalSheets_ = totalSheets;
    remainingSheets_ = remainingSheets;
    // For example, 5 in this load with 3 remaining gives 3. With 0 remaining it gives 0, which is
    // then raised to 1.
    sheetsInLoad_ = std::min(sheetsInLoad, remainingSheets);
    if (sheetsInLoad_ <= 0) {
        sheetsInLoad_ = 1;
    }
}

void PrepareCuttingModel::SetPrintSettings(const PrintSettings& settings) {
    labels_.PrintMode = settings.PrintMode;
    labels_.Collate = settings.Collate;
    labels_.PrinterName = settings.PrinterName;
    labels_.TruncateText = settings.TruncateText;
    labels_.DigitsOnly = settings.DigitsOnly;
    // Sizes pass through WholeMillimetres, so GetPrintSettings returns the truncated values, not
    // the ones given.
    labels_.LabelWidth = static_cast<float>(WholeMillimetres(settings.LabelWidth));
    labels_.LabelHeight = static_cast<float>(WholeMillimetres(settings.LabelHeight));
}

void PrepareCuttingModel::GetPrintSettings(PrintSettings& settings) const {
    settings.PrintMode = labels_.PrintMode;
    settings.Collate = labels_.Collate;
    settings.PrinterName = labels_.PrinterName;
    settings.TruncateText = labels_.TruncateText;
    settings.DigitsOnly = labels_.DigitsOnly;
    settings.LabelWidth = labels_.LabelWidth;
    settings.LabelHeight = labels_.LabelHeight;
}

void PrepareCuttingModel::Open(const std::string& shownPrinter) {
    // Stored counters that form a run are proposed as they stand. Otherwise every group from 1 is
    // offered, with continuous counts from groupCount-1 down to 0.
    if (GroupsFormARun()) {
        ProposeStoredRun();
    } else {
        Fill(start_, 1, groupCount_, 1);
        Fill(current_, 1, groupCount_, 1);
        Fill(continuous_, groupCount_ - 1, 0, -1);
    }
    // Applies after SetCounters has already limited the value to the remaining sheets.
    // mostSheetsPerLoad_ is 1 unless SetMostSheetsPerLoad was called.
    sheetsInLoad_ = std::min(sheetsInLoad_, mostSheetsPerLoad_);
    labels_.PrinterName = shownPrinter;
}

// The lists as choosing the stored start and continuous count leaves them, on the stored
// current group.
void PrepareCuttingModel::ProposeStoredRun() {
    // The order matters: choosing the start refills the other two lists, and choosing the
    // continuous count then narrows the current list before the current group is chosen in it.
    Fill(start_, 1, groupCount_, 1);
    Choose(GroupList::Start, startGroup_);
    // The continuous list runs down from groupCount-(start+1), so count c sits at that top minus
    // c. With 10 groups, start 2 and count 3, the top is 7 and the index is 4.
    Choose(GroupList::Continuous, groupCount_ - (startGroup_ + 1) - continuousCount_);
    // Current items begin at the start group, so the 0-based current group minus the 0-based start
    // is its index.
    Choose(GroupList::Current, currentGroup_ - startGroup_);
    // The Choose calls set hints through Edited; clearing the hint leaves the dialog's own text
    // showing on opening.
    hintText_.reset();
}

const GroupListState& PrepareCuttingModel::List(GroupList list) const {
    switch (list) {
        case GroupList::Start:
            return start_;
        case GroupList::Current:
            return current_;
        case GroupList::Continuous:
            break;
    }
    return continuous_;
}

GroupListState& PrepareCuttingModel::ListOf(GroupList list) {
    // Reuses List's mapping. The lists are members of this non-const object, so writing through
    // the result is allowed.
    return const_cast<GroupListState&>(List(list));
}

// The run from the start item on: every later group may follow it, and it may go on from any.
void PrepareCuttingModel::FillStartingAt(int startIndex) {
    // With 10 groups and start index 2, continuous becomes 7 down to 0 and current becomes 3 to
    // 10.
    Fill(continuous_, groupCount_ - (startIndex + 1), 0, -1);
    Fill(current_, startIndex + 1, groupCount_, 1);
}

void PrepareCuttingModel::TypeInto(GroupList list, std::string_view text) {
    GroupListState& state = ListOf(list);
    // A matching text keeps the operator's typing with the matched item selected. A text matching
    // nothing is overwritten with the first item by SelectFirst.
    state.Text = std::string(text);
    const int found = FindGroupItem(state.Items, text::Trim(text));
    if (found < 0) {
        SelectFirst(state);
    } else {
        state.Selection = found;
        // Only a typed start refills the others; typing a continuous count does not narrow the
        // current list, whereas Choose does.
        if (list == GroupList::Start) {
            FillStartingAt(found);
        }
    }
    Edited(TypedHint(list));
}

void PrepareCuttingModel::Choose(GroupList list, int index) {
    GroupListState& state = ListOf(list);
    // An index outside the items leaves the list as it was. The other lists are still refilled
    // from the start selection, and the hint is still set.
    if (index >= 0 && index < std::ssize(state.Items)) {
        state.Selection = index;
        state.Text = state.Items[index];
    }
    const int s = start_.Selection;
    if (list == GroupList::Start && s >= 0) {
        FillStartingAt(s);
    } else if (list == GroupList::Continuous && s >= 0 && continuous_.Selection >= 0) {
        // The current list ends where the continuous count stops the run. With 10 groups, start
        // index 2 and selection 4 (count 3), it runs from 3 to 6.
        Fill(current_, s + 1, groupCount_ - continuous_.Selection, 1);
    }
    Edited(TypedHint(list) + 6);
}

void PrepareCuttingModel::Edited(std::size_t hintMessage) {
    hintText_ = texts_.Message(hintMessage, kBuiltInMessages[hintMessage]);
    // After the first press has shown the final-confirmation wording, an edit restores the OK text
    // and sets needsConfirmation_ to 1, so the next press asks again.
    if (needsConfirmation_ == 0) {
        okText_ = texts_.Message(hintMessage + 1, kBuiltInMessages[hintMessage + 1]);
        needsConfirmation_ = 1;
    }
}

// Each text that is a number sets its member; the others keep theirs.
bool PrepareCuttingModel::ReadGroupTexts() {
    int value = 0;
    if (ParseInt(text::Trim(current_.Text), value)) {
        // List texts are 1-based and the group counters are 0-based. A text that does not parse
        // leaves the earlier value to be checked.
        currentGroup_ = value - 1;
    }
    if (ParseInt(text::Trim(start_.Text), value)) {
        startGroup_ = value - 1;
    }
    if (ParseInt(text::Trim(continuous_.Text), value)) {
        continuousCount_ = value;
    }
    return GroupsFormARun();
}

bool PrepareCuttingModel::GroupsFormARun() const {
    // Computed in long long so that start plus count cannot overflow int.
    const long long runEnd = static_cast<long long>(startGroup_) + continuousCount_;
    // With 10 groups, start 2 and count 3, current groups 2 to 5 pass. A count of 8 fails, because
    // at most 10-2-1 = 7 groups may follow the start.
    return continuousCount_ >= 0 && continuousCount_ < groupCount_ && startGroup_ < groupCount_ &&
           startGroup_ <= currentGroup_ && currentGroup_ >= 0 &&
           continuousCount_ <= groupCount_ - startGroup_ - 1 && currentGroup_ <= runEnd;
}

OkOutcome PrepareCuttingModel::PressOk(const PrepareCuttingEntries& entries) {
    // The first press only switches the wording; nothing is read or checked until the next press.
    if (needsConfirmation_ == 1) {
        okText_ = texts_.Message(kFinalConfirmation, kBuiltInMessages[kFinalConfirmation]);
        hintText_ = texts_.Message(kConfirmationHint, kBuiltInMessages[kConfirmationHint]);
        needsConfirmation_ = 0;
        return OkOutcome::AskConfirmation;
    }
    const bool groupsValid = ReadGroupTexts();
    int sheets = sheetsInLoad_;
    // With invalid groups the sheets field is not read, and the press ends as Invalid below.
    if (groupsValid && !ReadSheets(entries.SheetsText, sheets)) {
        return OkOutcome::SheetsNotInteger;
    }
    // A load of no sheets would repeat for ever.
    if (!groupsValid || sheets < 1) {
        okText_ = texts_.Message(kInvalidOk, kBuiltInMessages[kInvalidOk]);
        hintText_ = texts_.Message(kInvalidHint, kBuiltInMessages[kInvalidHint]);
        // After an invalid entry, the next press asks for confirmation again before rechecking.
        needsConfirmation_ = 1;
        return OkOutcome::Invalid;
    }
    // Only an accepted press stores the sheets and label choices; the printer and label size are
    // not taken from the entries.
    sheetsInLoad_ = sheets;
    labels_.PrintMode = entries.PrintMode;
    labels_.Collate = entries.Collate;
    labels_.TruncateText = entries.TruncateText;
    labels_.DigitsOnly = entries.DigitsOnly;
    continueWithFollowing_ = entries.ContinueWithFollowing;
    return OkOutcome::Accepted;
}

int MostSheetsPerLoad(int stackHeight, double thickness) {
    // The negated comparison makes NaN, zero and negative thickness all give no limit.
    if (!(thickness > 0.0)) {
        return std::numeric_limits<int>::max();
    }
    // A stackHeight of 300 and a thickness of 18 give 16.67, kept as 16. A quotient too large for
    // int saturates at its maximum.
    const double most = std::trunc(stackHeight / thickness);
    return most >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                   : static_cast<int>(most);
}

std::string LabelPrinterToShow(const std::filesystem::path& library,
                               const std::string& defaultPrinter) {
    const std::string queue = LabelQueueFor(library, defaultPrinter);
    // An empty queue name falls back to the default printer's name.
    return queue.empty() ? defaultPrinter : queue;
}
