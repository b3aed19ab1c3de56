#pragma once
// The editor's document: it keeps no data, only the title the window shows. Files opened
// through it (command line, drop, recent files) load nothing; layouts open in the view.

#include <filesystem>
#include <string>

class CLabelsmithDoc {
public:
    // The template names no document, so a new one is untitled.
    static constexpr const char* kNewTitle = "无标题";
    static constexpr const char* kWindowTitle = "标签格式编辑软件";

    const std::string& Title() const { return title_; }
    // No file: untitled again.
    void SetPathName(const std::filesystem::path& file) {
        title_ = file.empty() ? kNewTitle : file.filename().string();
    }
    // The sample data file the label shows its fields with; none when they came with the label.
    void SetSampleData(const std::filesystem::path& file) {
        sampleData_ = file.filename().string();
    }
    // "<document> - 标签格式编辑软件", with "（示例数据：<file>）" after the document while one
    // is open.
    std::string FrameTitle() const {
        const std::string sample = sampleData_.empty() ? "" : "（示例数据：" + sampleData_ + "）";
        return title_ + sample + " - " + kWindowTitle;
    }

private:
    std::string title_ = kNewTitle;
    std::string sampleData_;
};
