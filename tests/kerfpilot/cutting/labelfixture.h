#pragma once
// A part label for the label output's tests and a limit that makes file writes fail part-way.

#include <sys/resource.h>

#include <csignal>

#include "labelsmith/printtemplate.h"
#include "tests/labelsmith/itemfixture.h"

// A 60 x 40 mm label shown at 600 x 400 pixels (1.176 dots a pixel): a text and a Code 128 of
// the record's values, a fixed text and a line.
inline CPrintTemplate PartLabel() {
    CPrintTemplate layout;
    layout.LabelRectangle = {100, 50, 700, 450};
    CLabelItem value = Item(ItemKind::DynamicText, {150, 70, 410, 110});
    value.FieldIndex = 0;
    layout.AddItem(value);
    layout.AddItem(BoundBarcode({150, 150, 550, 250}, 1, 7));
    CLabelItem caption = Item(ItemKind::StaticText, {150, 300, 350, 340});
    caption.Text = "件号";
    layout.AddItem(caption);
    layout.AddItem(Item(ItemKind::HorizontalLine, {100, 370, 700, 372}));
    return layout;
}

// Files may grow only to the given size while it lives; a write beyond fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};
