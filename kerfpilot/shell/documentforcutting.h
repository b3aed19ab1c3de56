/*
 * Adapts CKerfpilotDoc to the CuttingDocument interface used by the cutting screen and run. Most
 * members forward to the document's fields or methods, and the references they return let callers
 * change the document itself. The adapter holds only a reference, so the document must outlive it.
 * It also keeps the label job runner that printing passes on.
 */
#pragma once
// The document as the automatic cutting screen sees it.

#include "kerfpilot/plc/cuttingdocument.h"
#include "kerfpilot/shell/kerfpilotdoc.h"

class DocumentForCutting : public CuttingDocument {
public:
    explicit DocumentForCutting(CKerfpilotDoc& document) : document_(document) {}
    // How the screen waits for the label printer's jobs; they run directly without one.
    void SetLabelJobRunner(LabelJobRunner runner) { labelJobRunner_ = std::move(runner); }

    COPCClient& Plc() override { return document_.Plc; }
    PlcImage& Image() override { return document_.Image; }
    CuttingJob& Job() override { return document_.Job; }
    std::int32_t& DownloadActive() override { return document_.DownloadActive; }
    void SetLoadSheets(LoadSheets sheets) override;

    // The document keeps the open state as an integer, and nonzero means a pattern is open.
    bool PatternOpen() const override { return document_.PatternOpen != 0; }
    PatternModel& Pattern() override { return document_.Pattern; }
    std::filesystem::path PatternPath() const override { return document_.PatternPath; }
    std::string PlanName() const override { return document_.PlanName; }
    std::string PatternName() const override { return document_.PatternName; }
    std::int32_t& FirstOutFirstCut() override { return document_.FirstOutFirstCut; }
    std::filesystem::path ProgramFolder() const override { return document_.AppFolder; }

    // The flag is passed on as given; the document treats nonzero as true and returns 0 when no
    // pattern is open.
    int BuildCuttingJob(int remnantFirst) override {
        return document_.BuildCuttingJob(remnantFirst);
    }
    int ReadPattern(const std::filesystem::path& path) override {
        return document_.ReadPattern(path);
    }
    int WritePattern(std::error_code* error) override { return document_.WritePattern(error); }
    int ListRemainingPatterns() override { return document_.ListRemainingPatterns(); }
    // True while the document's list of patterns still to cut is not empty;
    // OpenNextRemainingPattern takes them from its front.
    bool RemainingPatternsLeft() const override { return !document_.RemainingPatterns.empty(); }
    int ListPlanPatternsWithSheets(const std::vector<std::filesystem::path>& skipped) override {
        return document_.ListPlanPatternsWithSheets(skipped);
    }
    int OpenNextRemainingPattern(std::filesystem::path* unreadable) override {
        return document_.OpenNextRemainingPattern(unreadable);
    }
    void WriteLog(const std::string& text, int code) override { document_.WriteLog(text, code); }
    StationStatus& Status() override { return document_.Status; }
    // Hands over the paths forgotten since the last call and leaves the document's list empty.
    std::vector<std::filesystem::path> TakeForgottenRunPositions() override {
        return document_.TakeForgottenRunPositions();
    }

    int MostSheetsPerLoad(double thickness) const override;
    PrintSettings& LabelPrintSettings() override;
    void SavePrintSettings() override;
    int PrintLoadLabels(const LoadLabelSource& source, bool logFailures,
                        const LabelJobs& jobs) override;

private:
    CKerfpilotDoc& document_;
    LabelJobRunner labelJobRunner_;
};
