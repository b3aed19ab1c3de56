// The machine scene on a panel standing in for the simulation screen: what a frame shows where
// the scene's own matrices put it, how the mouse turns and the wheel zooms the view, and how the
// set-up behaves when it fails or runs again.

#include "kerfpilot/cutting/ui/machinescene.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/testing.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <GL/gl.h>

#include <cstdlib>
#include <thread>

#include "kerfpilot/controls/ui/gloutlinefont.h"
#include "kerfpilot/cutting/cuttinggroups.h"
#include "kerfpilot/cutting/machinemodels.h"
#include "platform/win/controltemplate.h"
#include "tests/kerfpilot/cutting/scenetestsource.h"

namespace {

// A screen's form with the scene where its view control is, passing its mouse on as a screen
// does.
class ScreenStandIn : public wxPanel {
public:
    ScreenStandIn(wxWindow* parent, SceneScreen kind, const SceneSource& source,
                  MachineScene::Options options)
        : wxPanel(parent, wxID_ANY, wxPoint(0, 0), win::DialogUnitsToPixels(674, 436)) {
        scene = new MachineScene(this, kind, source, std::move(options));
        Bind(wxEVT_LEFT_DOWN, &MachineScene::OnLButtonDown, scene);
        Bind(wxEVT_LEFT_UP, &MachineScene::OnLButtonUp, scene);
        Bind(wxEVT_MOTION, &MachineScene::OnMouseMove, scene);
    }

    MachineScene* scene;
};

struct Rgb {
    int R, G, B;
    bool Near(const Rgb& o, int tolerance = 12) const {
        return std::abs(R - o.R) <= tolerance && std::abs(G - o.G) <= tolerance &&
               std::abs(B - o.B) <= tolerance;
    }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.R << "," << c.G << "," << c.B << ")";
}

constexpr Rgb kBoardTop{199, 166, 89};
// The panel adds the colour to the square of what lies below it: the dark blue sheet on the
// panel's grey.
constexpr Rgb kAmberOnSheet{199, 166, 90};
// In the upper panel, half-way up the first strip of the sheet.
constexpr double kOnStrip = -0.5 + 300.0 / 1220;

// The picture a frame showed, rows from the bottom as GL keeps them.
class Frame {
public:
    explicit Frame(wxSize size) : size_(size), pixels_(3 * size.x * size.y) {
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Mesa's software renderer keeps the picture in the back buffer after the swap.
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, size.x, size.y, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
    }

    Rgb At(double x, double y) const {
        const int px = static_cast<int>(x);
        const int py = static_cast<int>(y);
        if (px < 0 || py < 0 || px >= size_.x || py >= size_.y) {
            ADD_FAILURE() << "outside the view: " << x << ", " << y;
            return {};
        }
        const unsigned char* p = &pixels_[3 * (py * size_.x + px)];
        return {p[0], p[1], p[2]};
    }

    Rgb At(const Vec3& windowPoint) const { return At(windowPoint.X, windowPoint.Y); }

    // Pixels whose colour differs from the other picture's by more than the tolerance.
    int CountDifferent(const Frame& other, int tolerance) const {
        int count = 0;
        for (std::size_t i = 0; i < pixels_.size(); i += 3) {
            for (std::size_t c = i; c < i + 3; ++c) {
                if (std::abs(pixels_[c] - other.pixels_[c]) > tolerance) {
                    ++count;
                    break;
                }
            }
        }
        return count;
    }

    // Pixels of the colour in a square around the point.
    int CountNear(const Vec3& at, const Rgb& colour, int radius, int tolerance = 12) const {
        int count = 0;
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                count += At(at.X + dx, at.Y + dy).Near(colour, tolerance);
            }
        }
        return count;
    }

private:
    wxSize size_;
    std::vector<unsigned char> pixels_;
};

// The whole screen as the operator sees it, saved when KP_SCENE_SCREENSHOT names a file.
void SaveScreenWhenAsked() {
    const char* path = std::getenv("KP_SCENE_SCREENSHOT");
    if (path == nullptr) {
        return;
    }
    wxScreenDC screen;
    wxBitmap shot(1024, 768, 24);
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, 1024, 768, &screen, 0, 0);
    memory.SelectObject(wxNullBitmap);
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    shot.ConvertToImage().SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
}

class MachineSceneTest : public testing::Test {
protected:
    void TearDown() override {
        if (frame_ != nullptr) {
            frame_->Destroy();
            wxTheApp->Yield(true);
        }
    }

    // The simulation screen with a 2440 x 1220 sheet cut into two strips, the second of them
    // into parts, its job built as the simulation builds it and the run at the second strip.
    void LoadPattern() {
        PatternModel& p = source_.pattern;
        p.SheetLength = 2440;
        p.SheetWidth = 1220;
        p.Thickness = 18;
        p.Kerf = 4.8;
        p.Trim = 0;
        PatternBoard sheet = Strip(-1, 0, 1220, {WidthCut, 2, 600});
        sheet.Code = "A";
        p.Boards = {sheet, Strip(0, 0, 600, {LengthCut, 2, 800}), Strip(0, 604.8, 600, {})};
        p.Boards[0].ChildCount = 2;
        for (int i = 0; i < 2; ++i) {
            PatternBoard part = Strip(1, 0, 600, {});
            part.Code = "P" + std::to_string(i);
            part.Length = 800;
            part.X = i * 804.8;
            p.Boards.push_back(part);
        }
        p.Boards[1].ChildCount = 2;
        p.Boards[2].Code = "S2";
        p.BoardCount = static_cast<int>(p.Boards.size());
        ASSERT_EQ(BuildCuttingGroups(SourceOf(p), source_.job, SimulationScreenBuild(false)), 1);
        source_.patternLoaded = true;
        CutProgress& progress = source_.progress;
        progress.SetBoardSizes(2440, 1220, 18);
        progress.firstLoad = 1;
        progress.currentGroup = CurrentGroupWithCodes();
        progress.groupBoard = source_.job.groups[progress.currentGroup].boardIndex;
        progress.liftBoards = 5;
        progress.workpieceBoards = 2;
        InitSimulationPositions(source_.axes, true, 1220);
    }

    void Create(SceneScreen kind, MachineScene::Options options) {
        frame_ = new wxFrame(nullptr, wxID_ANY, wxASCII_STR("scene"), wxPoint(0, 0),
                             wxSize(1024, 768), wxBORDER_NONE);
        screen_ = new ScreenStandIn(frame_, kind, source_, std::move(options));
    }

    void ShowAndWait() {
        frame_->Show();
        for (int attempt = 0; attempt < 200 && !Scene().IsShownOnScreen(); ++attempt) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        ASSERT_TRUE(Scene().IsShownOnScreen());
    }

    void Open(SceneScreen kind = SceneScreen::Simulation, MachineScene::Options options = {}) {
        Create(kind, std::move(options));
        ShowAndWait();
    }

    void OpenAndSetUp(SceneScreen kind = SceneScreen::Simulation,
                      MachineScene::Options options = {}) {
        Open(kind, std::move(options));
        ASSERT_EQ(Scene().SetupGlContext(), 1);
        ASSERT_TRUE(Scene().GlReady());
        ASSERT_TRUE(Scene().Shown());
    }

    MachineScene& Scene() const { return *screen_->scene; }

    // A drag with the left button from the point (screen coordinates) in steps.
    static void Drag(wxPoint start, wxPoint step, int steps) {
        wxUIActionSimulator mouse;
        mouse.MouseMove(start);
        wxTheApp->Yield(true);
        mouse.MouseDown();
        wxTheApp->Yield(true);
        for (int i = 1; i <= steps; ++i) {
            mouse.MouseMove(start + wxPoint(step.x * i, step.y * i));
            wxTheApp->Yield(true);
        }
        mouse.MouseUp();
        wxTheApp->Yield(true);
    }

    void Close() {
        frame_->Destroy();
        wxTheApp->Yield(true);
        frame_ = nullptr;
    }

    Frame Render() {
        Scene().RenderScene();
        return Frame(Scene().ViewportSize());
    }

    // Where a point of the machine shows in the view, in GL's window coordinates.
    Vec3 Project(const Vec3& machinePoint) const {
        return ToWindow(Scene().Camera().ModelView().Transform(machinePoint));
    }

    // Where a point of a panel shows; upper panel +1, lower -1.
    Vec3 ProjectPanel(SceneScreen kind, int panel, double x, double y) const {
        const double panelX = ConstantsFor(kind).PanelX;
        return ToWindow({panelX + x, panel * 1.2f + y, -5.8f});
    }

    Vec3 ToWindow(const Vec3& eye) const {
        const wxSize size = Scene().ViewportSize();
        const Vec3 ndc = SceneProjection(size.x, size.y).Transform(eye);
        return {(ndc.X + 1) / 2 * size.x, (ndc.Y + 1) / 2 * size.y, 0};
    }

    SceneTestSource source_;
    wxFrame* frame_ = nullptr;
    ScreenStandIn* screen_ = nullptr;

private:
    static PatternBoard Strip(int parent, double y, double width, CutItem cut) {
        PatternBoard board;
        board.Parent = parent;
        board.Length = 2440;
        board.Width = width;
        board.Y = y;
        if (cut.Count > 0) {
            board.Cuts[0] = cut;
            board.CutCount = 1;
        }
        return board;
    }

    int CurrentGroupWithCodes() const {
        for (int g = 0; g < std::ssize(source_.job.groups); ++g) {
            if (source_.job.codeTexts[g].find("P0") != std::string::npos) {
                return g;
            }
        }
        ADD_FAILURE() << "no group cuts the parts";
        return 0;
    }
};

TEST_F(MachineSceneTest, ALoadedRunShowsTheMachineTheBoardsAndBothPanels) {
    LoadPattern();
    OpenAndSetUp();
    const AxisSlots& axes = source_.axes;
    const CuttingGroup& group = source_.job.groups[source_.progress.currentGroup];
    source_.axes.Current[SawCarriage] = 1.65;
    source_.axes.Current[Gripper] = 2.5;
    const Frame frame = Render();
    SaveScreenWhenAsked();

    const double liftTop = axes.Start[LiftTable] + 5 * 0.018 + 0.001;
    EXPECT_TRUE(frame.At(Project({1.65, axes.Start[LiftStackY] - 0.6, liftTop})).Near(kBoardTop))
        << frame.At(Project({1.65, axes.Start[LiftStackY] - 0.6, liftTop}));
    // The strip, between the cut lines and the gripper's fingers.
    const Vec3 onStrip{0.15, axes.Current[TableStack] - group.feedLength / 2000, 0.036};
    EXPECT_TRUE(frame.At(Project(onStrip)).Near(kBoardTop)) << frame.At(Project(onStrip));
    // The saw unit paints its dark far side over the lit saw bed.
    const Rgb saw = frame.At(Project({1.65, 0, axes.Current[SawBlade]}));
    EXPECT_LT(saw.R + saw.G + saw.B, 60) << saw;
    const Rgb bed = frame.At(Project({3.0, 0, -0.15}));
    EXPECT_GT(bed.R, 150) << bed;
    EXPECT_TRUE(bed.R == bed.G && bed.G == bed.B) << bed;

    // The upper panel: the current strip's board amber, the cut lines white.
    const Rgb amberPixel = frame.At(ProjectPanel(SceneScreen::Simulation, 1, 0.5, kOnStrip));
    EXPECT_TRUE(amberPixel.Near(kAmberOnSheet)) << amberPixel;
    const Vec3 cutLine = ProjectPanel(SceneScreen::Simulation, 1, 1 - 2.0 * 802.4 / 2440, kOnStrip);
    EXPECT_GT(frame.CountNear(cutLine, {255, 255, 255}, 3), 2);

    // The lower panel: black codes in the strip, the size texts in the simulation's green.
    const Vec3 codes = ProjectPanel(SceneScreen::Simulation, -1, 0.05, 0);
    EXPECT_GT(frame.CountNear(codes, {0, 0, 0}, 25, 30), 3);
    const Vec3 sizeText = ProjectPanel(SceneScreen::Simulation, -1, 0.05, 1.0 + 0.06);
    EXPECT_GT(frame.CountNear(sizeText, {0, 255, 77}, 25, 30), 3);
}

TEST_F(MachineSceneTest, TheGripperFollowsItsAxis) {
    LoadPattern();
    OpenAndSetUp();
    const Vec3 beam{2.0, 0.96, 0.39};
    source_.axes.Current[Gripper] = 0.5;
    const Rgb before = Render().At(Project(beam + Vec3{0, 0.5, 0}));
    source_.axes.Current[Gripper] = 2.0;
    const Frame moved = Render();
    const Rgb after = moved.At(Project(beam + Vec3{0, 2.0, 0}));
    EXPECT_GT(before.R, before.G + 40) << before;
    EXPECT_TRUE(after.Near(before, 6)) << after;
    EXPECT_FALSE(moved.At(Project(beam + Vec3{0, 0.5, 0})).Near(before, 30));
}

TEST_F(MachineSceneTest, ADragOnTheFormOrTheViewTurnsTheView) {
    LoadPattern();
    OpenAndSetUp();
    Render();
    // On the form beside the view, then on the view itself.
    Drag(screen_->ClientToScreen(wxPoint(100, 620)), {9, 0}, 4);
    EXPECT_DOUBLE_EQ(Scene().Camera().Yaw(), 10.0);
    EXPECT_DOUBLE_EQ(Scene().Camera().Pitch(), 0.0);
    EXPECT_EQ(Scene().Camera().LastPoint(), (ScreenPoint{0, 0}));

    const AxisSlots& axes = source_.axes;
    const Vec3 liftTop{1.65, axes.Start[LiftStackY] - 0.6, axes.Start[LiftTable] + 0.091};
    EXPECT_TRUE(Render().At(Project(liftTop)).Near(kBoardTop));

    Drag(Scene().ClientToScreen(wxPoint(100, 100)), {9, 0}, 4);
    EXPECT_DOUBLE_EQ(Scene().Camera().Yaw(), 20.0);
    EXPECT_TRUE(Render().At(Project(liftTop)).Near(kBoardTop));
}

TEST_F(MachineSceneTest, TheWheelZoomsInsideTheViewAndPassesOnOutside) {
    LoadPattern();
    OpenAndSetUp();
    const wxRect view = Scene().GetScreenRect();
    EXPECT_TRUE(Scene().ZoomByWheel(120, view.GetTopLeft()));
    EXPECT_NEAR(Scene().Camera().Zoom(), 1.1f + 0.05, 1e-9);
    EXPECT_FALSE(Scene().ZoomByWheel(120, view.GetTopLeft() - wxPoint(1, 0)));
    EXPECT_TRUE(Scene().ZoomByWheel(-120, view.GetBottomRight()));
    EXPECT_NEAR(Scene().Camera().Zoom(), 1.1f, 1e-9);

    source_.hasDocument = false;
    EXPECT_FALSE(Scene().ZoomByWheel(120, view.GetTopLeft()));
}

TEST_F(MachineSceneTest, WithoutAFontTheTextsAreLeftOutAndTheRestDrawn) {
    LoadPattern();
    MachineScene::Options options;
    options.FontFace = "";
    OpenAndSetUp(SceneScreen::Simulation, options);
    EXPECT_EQ(Scene().Font(), nullptr);
    const Frame frame = Render();
    const Vec3 sizeText = ProjectPanel(SceneScreen::Simulation, -1, 0.05, 1.0 + 0.06);
    EXPECT_EQ(frame.CountNear(sizeText, {0, 255, 77}, 25, 30), 0);
    const Rgb amber = frame.At(ProjectPanel(SceneScreen::Simulation, 1, 0.5, kOnStrip));
    EXPECT_TRUE(amber.Near(kAmberOnSheet)) << amber;
}

TEST_F(MachineSceneTest, ASecondSetUpRebuildsTheListsAndKeepsTheFont) {
    OpenAndSetUp();
    const auto first = Scene().Slots();
    const GlOutlineFont* font = Scene().Font();
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(Scene().SetupGlContext(), 1);
    EXPECT_EQ(Scene().Font(), font);
    const auto second = Scene().Slots();
    for (int i = 0; i < MachineScene::kListSlots; ++i) {
        if (i < kMachineModelCount) {
            EXPECT_TRUE(glIsList(second[i])) << i;
            const bool reused = std::find(second.begin(), second.end(), first[i]) != second.end();
            EXPECT_TRUE(reused || !glIsList(first[i])) << i;
        } else {
            EXPECT_EQ(second[i], -1);
        }
    }
}

TEST_F(MachineSceneTest, TheCuttingScreenShowsTheLoadIconWhileADownloadRuns) {
    LoadPattern();
    source_.progress.boardsPerPush = 3;
    source_.job.ready = 1;
    OpenAndSetUp(SceneScreen::AutomaticCutting);
    const Vec3 icon = ProjectPanel(SceneScreen::AutomaticCutting, -1, -1.7 - 0.3, -0.9 + 0.1);
    const Rgb iconFront{255, 191, 153};
    EXPECT_FALSE(Render().At(icon).Near(iconFront));
    source_.downloadActive = true;
    EXPECT_TRUE(Render().At(icon).Near(iconFront)) << Render().At(icon);
}

// The panels kept as pictures look as drawn directly, on both screens, with a board stack behind
// the upper panel, whose colours depend on what lies below them.
class KeptPanelsTest : public MachineSceneTest, public testing::WithParamInterface<SceneScreen> {
protected:
    Frame RenderTurned(bool keepPictures) {
        MachineScene::Options options;
        options.KeepPanelPictures = keepPictures;
        OpenAndSetUp(GetParam(), options);
        EXPECT_EQ(Scene().Panels().Offscreen(), keepPictures);
        // Turned by 60 degrees and brought as close as the wheel goes, the lift stack lies
        // behind the upper panel.
        Drag(screen_->ClientToScreen(wxPoint(400, 620)), {-18, 0}, 12);
        while (Scene().ZoomByWheel(120, Scene().GetScreenRect().GetTopLeft()) &&
               Scene().Camera().Zoom() < 2.5) {
        }
        Frame frame = Render();
        Close();
        return frame;
    }
};

TEST_P(KeptPanelsTest, LookAsThePanelsDrawnDirectly) {
    LoadPattern();
    source_.progress.itemIndex = 0;
    source_.progress.repeatIndex = 1;
    source_.progress.cutDone = 1;
    source_.progress.motion = CutProgress::kSawReturning;
    source_.progress.boardsPerPush = 3;
    source_.downloadActive = true;
    source_.axes.Start[LiftStackY] = 7.4;
    source_.axes.Target[LiftStackY] = 7.4;
    const Frame kept = RenderTurned(true);
    const Frame direct = RenderTurned(false);
    EXPECT_EQ(kept.CountDifferent(direct, 2), 0);
}

INSTANTIATE_TEST_SUITE_P(BothScreens, KeptPanelsTest,
                         testing::Values(SceneScreen::Simulation, SceneScreen::AutomaticCutting));

TEST_F(MachineSceneTest, APanelIsDrawnAnewOnlyWhenWhatItShowsChanges) {
    LoadPattern();
    OpenAndSetUp();
    const PanelPictures& panels = Scene().Panels();
    ASSERT_TRUE(panels.Offscreen());
    const CuttingGroup& group = source_.job.groups[source_.progress.currentGroup];
    const double secondCutY = 2 * (group.trim + 800 + 4.8 + 800) / group.feedLength - 1;
    const Vec3 secondCut = ProjectPanel(SceneScreen::Simulation, -1, 0.0, secondCutY);
    const Vec3 currentBoard = ProjectPanel(SceneScreen::Simulation, 1, 0.5, kOnStrip);
    const Rgb red{255, 0, 0};
    Frame frame = Render();
    EXPECT_EQ(frame.CountNear(secondCut, red, 3), 0);
    EXPECT_TRUE(frame.At(currentBoard).Near(kAmberOnSheet));

    // The saw moves: the 3-D part changes, the panels keep their pictures.
    source_.axes.Current[SawCarriage] = 1.0;
    Render();
    EXPECT_EQ(panels.Redraws(0), 1);
    EXPECT_EQ(panels.Redraws(1), 1);

    // The saw returns from the second cut, which the lower panel shows in red.
    source_.progress.itemIndex = 0;
    source_.progress.repeatIndex = 1;
    source_.progress.cutDone = 1;
    source_.progress.motion = CutProgress::kSawReturning;
    frame = Render();
    EXPECT_GT(frame.CountNear(secondCut, red, 3), 2);
    EXPECT_EQ(panels.Redraws(0), 1);
    EXPECT_EQ(panels.Redraws(1), 2);

    // The strip is cut through: its board turns green in the upper panel.
    source_.progress.workpieceBoards = 0;
    frame = Render();
    const Rgb green = frame.At(currentBoard);
    EXPECT_GT(green.G, green.R + 100) << green;
    EXPECT_EQ(panels.Redraws(0), 2);
}

// The depth-buffer bits a pixel format asks for.
int DepthBits(const wxGLAttributes& format) {
    constexpr int kGlxDepthSize = 12;
    for (const int* a = format.GetGLAttrs(); a != nullptr && *a != 0; a += 2) {
        if (a[0] == kGlxDepthSize) {
            return a[1];
        }
    }
    return 0;
}

TEST_F(MachineSceneTest, ADisplayWithoutA32BitDepthBufferGetsA24BitOne) {
    std::vector<int> asked;
    MachineScene::Options options;
    options.Supported = [&asked](const wxGLAttributes& format) {
        asked.push_back(DepthBits(format));
        return asked.back() == 24 && wxGLCanvas::IsDisplaySupported(format);
    };
    LoadPattern();
    OpenAndSetUp(SceneScreen::Simulation, options);
    EXPECT_EQ(asked, (std::vector<int>{32, 24}));
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(depthBits, 24);
}

TEST_F(MachineSceneTest, ASetUpBeforeTheViewIsRealisedWaitsForIt) {
    LoadPattern();
    Create(SceneScreen::Simulation, {});
    EXPECT_EQ(Scene().SetupGlContext(), 0);
    EXPECT_FALSE(Scene().GlReady());
    ShowAndWait();
    for (int attempt = 0; attempt < 200 && !Scene().GlReady(); ++attempt) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    ASSERT_TRUE(Scene().GlReady());
    EXPECT_TRUE(Render().At(Project({0.15, 0.97 - 1.22, 0.036})).Near(kBoardTop));
}

// Reads the run only while another thread cannot take the screen's lock.
class LockCheckingSource : public SceneTestSource {
public:
    const CutProgress& Progress() const override {
        std::thread other([this] {
            if (frameLock.try_lock()) {
                frameLock.unlock();
                readUnlocked = true;
            }
        });
        other.join();
        return SceneTestSource::Progress();
    }

    mutable bool readUnlocked = false;
};

TEST(MachineSceneLock, AFrameHoldsTheScreensLockWhileItReadsTheRun) {
    LockCheckingSource source;
    auto* frame = new wxFrame(nullptr, wxID_ANY, wxASCII_STR("scene"), wxPoint(0, 0),
                              wxSize(1024, 768), wxBORDER_NONE);
    auto* screen = new ScreenStandIn(frame, SceneScreen::Simulation, source, {});
    frame->Show();
    for (int attempt = 0; attempt < 200 && !screen->scene->IsShownOnScreen(); ++attempt) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    ASSERT_EQ(screen->scene->SetupGlContext(), 1);
    source.progress.liftBoards = 3;
    screen->scene->RenderScene();
    EXPECT_FALSE(source.readUnlocked);
    // The lock is re-entrant: a frame drawn while the screen holds it is drawn.
    {
        std::lock_guard held(source.frameLock);
        screen->scene->RenderScene();
    }
    EXPECT_FALSE(source.readUnlocked);
    frame->Destroy();
    wxTheApp->Yield(true);
}

TEST_F(MachineSceneTest, WithoutAPixelFormatTheViewStaysBlack) {
    MachineScene::Options options;
    options.Supported = [](const wxGLAttributes&) { return false; };
    Open(SceneScreen::Simulation, options);
    int result = -1;
    wxTEST_DIALOG(result = Scene().SetupGlContext(),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe(wxASCII_STR("format")));
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(Scene().GlReady());
    Scene().RenderScene();
    EXPECT_TRUE(Scene().Slots()[0] == -1);
}

TEST_F(MachineSceneTest, AHiddenScreenDrawsNoFrames) {
    LoadPattern();
    OpenAndSetUp();
    const Vec3 onStrip = Project({0.15, 0.97 - 1.22, 0.036});
    EXPECT_TRUE(Render().At(onStrip).Near(kBoardTop));
    screen_->Hide();
    EXPECT_FALSE(Scene().Shown());
    source_.progress.workpieceBoards = 0;
    EXPECT_TRUE(Render().At(onStrip).Near(kBoardTop));
    screen_->Show();
    EXPECT_TRUE(Scene().Shown());
    EXPECT_FALSE(Render().At(onStrip).Near(kBoardTop));
}

TEST_F(MachineSceneTest, WithoutADocumentAFrameOnlyShowsTheBuffer) {
    LoadPattern();
    source_.hasDocument = false;
    OpenAndSetUp();
    const Frame frame = Render();
    const AxisSlots& axes = source_.axes;
    EXPECT_FALSE(frame.At(Project({1.65, axes.Start[LiftStackY] - 0.6, -0.68})).Near(kBoardTop));
}

}  // namespace
