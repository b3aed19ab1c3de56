/*
 * Draws the machine scene with fixed-function OpenGL into whichever context is current. Setup sets
 * the depth, viewport and projection state and compiles one display list per machine model into
 * slots_. Draw clears and paints the machine under the camera: body, moving gripper, a blended saw
 * unit and unlit boards. It then paints the two panels in camera space over the machine. Release
 * must run with the same context current; it deletes the font, the panel pictures and the lists,
 * and leaves every slot at -1.
 */
#include "kerfpilot/cutting/ui/scenedrawing.h"

#include "kerfpilot/controls/ui/gloutlinefont.h"
#include "kerfpilot/cutting/machinemodels.h"
#include "kerfpilot/cutting/scenesource.h"
#include "kerfpilot/cutting/ui/sceneglshapes.h"

namespace {

// Indices into the material table that SetMaterial reads.
constexpr int kBodyMaterial = 0;
constexpr int kBoardMaterial = 1;
constexpr int kGripperMaterial = 5;
constexpr int kSawUnitMaterial = 14;
constexpr GLfloat kPanelGrey = 0.25f;
// The panels sit at a fixed depth in camera space; kPanelY puts the upper panel above the centre
// and the lower one below it.
constexpr GLfloat kPanelDepth = -5.8f;
constexpr GLfloat kPanelY = 1.2f;
// Panel indices passed to panels_.Draw.
constexpr int kUpperPanel = 0;
constexpr int kLowerPanel = 1;
// The upper panel adds its colours to the square of what lies below them; the lower one covers
// it.
constexpr PanelBlend kUpperPanelBlend{GL_ONE, GL_DST_COLOR};
// Source times one plus destination times zero: the lower panel's pixels replace what is there.
constexpr PanelBlend kLowerPanelBlend{GL_ONE, GL_ZERO};

// glLoadMatrixd takes 16 doubles in column-major order from M.
void LoadMatrix(const Mat4& m) {
    glLoadMatrixd(m.M.data());
}

// Both positions have w = 0, so both lights are directional. Positions are transformed by the
// modelview matrix current at this call. Only light 1's colour comes from the constants.
void SetLights(float light1) {
    const GLfloat light0Position[] = {2, 4, 2, 0};
    const GLfloat light1Position[] = {-2, -2, 2, 0};
    const GLfloat light1Colour[] = {light1, light1, light1, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, light0Position);
    glLightfv(GL_LIGHT1, GL_POSITION, light1Position);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, light1Colour);
    glLightfv(GL_LIGHT1, GL_SPECULAR, light1Colour);
}

// A panel's grey backing quad, which brightens the scene behind it.
void PanelQuad(GLfloat top) {
    // Drawn under the additive blend set in DrawPanels, so the grey adds 0.25 to each channel
    // behind it.
    glColor3f(kPanelGrey, kPanelGrey, kPanelGrey);
    glBegin(GL_QUADS);
    glVertex2f(1.2f, top);
    glVertex2f(-1.15f, top);
    glVertex2f(-1.15f, -1.1f);
    glVertex2f(1.2f, -1.1f);
    glEnd();
}

}  // namespace

SceneDrawing::SceneDrawing(const SceneConstants& constants) : constants_(constants) {
    // -1 marks a slot with no display list.
    slots_.fill(-1);
}

SceneDrawing::~SceneDrawing() = default;

void SceneDrawing::Setup(int width, int height, bool keepPanelPictures) {
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    viewportWidth_ = width;
    // A zero height becomes 1, so a 640x0 view is set up as 640x1.
    viewportHeight_ = height == 0 ? 1 : height;
    LoadViewAndClearColour();
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // Lists from an earlier Setup are deleted before new ones are compiled.
    BuildModelLists();
    if (keepPanelPictures) {
        panels_.Create(viewportWidth_, viewportHeight_);
    }
}

void SceneDrawing::SetFont(std::unique_ptr<GlOutlineFont> font) {
    font_ = std::move(font);
}

void SceneDrawing::LoadViewAndClearColour() {
    glViewport(0, 0, viewportWidth_, viewportHeight_);
    glMatrixMode(GL_PROJECTION);
    LoadMatrix(SceneProjection(viewportWidth_, viewportHeight_));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
}

void SceneDrawing::DeleteModelLists() {
    for (int& slot : slots_) {
        // glIsList skips names that are not lists in the current context; every slot ends at -1
        // either way.
        if (slot != -1 && glIsList(static_cast<GLuint>(slot))) {
            glDeleteLists(static_cast<GLuint>(slot), 1);
        }
        slot = -1;
    }
}

void SceneDrawing::BuildModelLists() {
    DeleteModelLists();
    const auto& models = MachineModels();
    // Only the first kMachineModelCount slots get lists, and the rest stay -1; the count must not
    // exceed kListSlots.
    for (int i = 0; i < kMachineModelCount; ++i) {
        slots_[i] = static_cast<int>(BuildModelList(models[i]));
    }
}

void SceneDrawing::ApplyShownState() {
    LoadViewAndClearColour();
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
}

void SceneDrawing::Draw(const SceneSource& source, const SceneCamera& camera) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    // Set after the clear, so it takes effect at the next frame's clear. The first frame clears
    // with the colour LoadViewAndClearColour set.
    glClearColor(0, 0, 0, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    DrawMachine(source, camera);
    DrawPanels(source);
    // Blocks until GL has finished the frame, so it is complete before it is shown or read back.
    glFinish();
}

void SceneDrawing::DrawMachine(const SceneSource& source, const SceneCamera& camera) {
    // Positions of the moving parts, read by axis below.
    const auto& at = DrawnPositions(constants_, source.Axes());
    glPushMatrix();
    // The lights follow the eye, not the turned machine.
    LoadMatrix(camera.Translation());
    SetLights(constants_.Light1);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glMultMatrixd(camera.Rotation().M.data());

    SetMaterial(kBodyMaterial);
    glPushMatrix();
    // Body and gripper have clockwise front faces, and back faces are culled.
    glFrontFace(GL_CW);
    glCallList(slots_[kBodyModel]);
    glPushMatrix();
    SetMaterial(kGripperMaterial);
    // The gripper moves along Y inside the body's matrix.
    glTranslated(0, at[Gripper], 0);
    glCallList(slots_[kGripperModel]);
    glPopMatrix();
    glPopMatrix();

    // The saw unit paints its far side over whatever lies in front of it.
    glPushMatrix();
    // The carriage moves along X and the blade along Z.
    glTranslated(at[SawCarriage], 0, at[SawBlade]);
    SetMaterial(kSawUnitMaterial);
    glShadeModel(GL_SMOOTH);
    // With the depth test off, the saw unit's far faces are not hidden. The depth test is turned
    // back on right after the unit is drawn.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glCallList(slots_[kSawUnitModel]);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();

    // The boards are unlit and wound counter-clockwise.
    SetMaterial(kBoardMaterial);
    glDisable(GL_LIGHTING);
    glFrontFace(GL_CCW);
    DrawShapes(SceneBoards(constants_, source), font_.get());
    // Restores clockwise winding and lighting for the next frame's body.
    glFrontFace(GL_CW);
    glEnable(GL_LIGHTING);
    glPopMatrix();
}

void SceneDrawing::DrawPanels(const SceneSource& source) {
    // In camera space, over the machine.
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    // Without a loaded pattern, only the two grey quads are drawn.
    const bool loaded = source.LoadedPattern() != nullptr;

    glPushMatrix();
    glTranslatef(constants_.PanelX, kPanelY, kPanelDepth);
    PanelQuad(1.1f);
    if (loaded) {
        panels_.Draw(kUpperPanel, UpperPanelShapes(constants_, source), kUpperPanelBlend,
                     font_.get());
    }
    glPopMatrix();

    glPushMatrix();
    glTranslatef(constants_.PanelX, -kPanelY, kPanelDepth);
    // Set again so the lower quad blends additively, whatever blend the upper panel's drawing
    // left.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    PanelQuad(1.2f);
    if (loaded) {
        panels_.Draw(kLowerPanel, LowerPanelShapes(constants_, source), kLowerPanelBlend,
                     font_.get());
    }
    glPopMatrix();

    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

void SceneDrawing::Release() {
    // The font goes first, while the context is still current, then the panel pictures and the
    // lists.
    font_.reset();
    panels_.Release();
    DeleteModelLists();
}
