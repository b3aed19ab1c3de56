/*
 * Turns scene data into immediate-mode GL calls. Machine meshes are compiled into display lists
 * with a normal for each corner, and materials are set from the shared table on front faces only.
 * Shape lists are drawn kind by kind with their own colour, line width and fill mode. DrawShapes
 * leaves line width 1 and filled polygons behind, whatever its shapes set.
 */
#include "kerfpilot/cutting/ui/sceneglshapes.h"

#include "kerfpilot/controls/ui/gloutlinefont.h"
#include "kerfpilot/cutting/scenematerials.h"

namespace {

void Vertices(const std::vector<Vec3>& points) {
    for (const Vec3& p : points) {
        glVertex3d(p.X, p.Y, p.Z);
    }
}

// The first point anchors the text, so Points must not be empty. Turned rotates it 90 degrees
// about Z, so it runs along Y.
void DrawText(const SceneShape& text, GlOutlineFont& font) {
    const Vec3& at = text.Points.front();
    glPushMatrix();
    glTranslated(at.X, at.Y, at.Z);
    glScalef(text.ScaleX, text.ScaleY, 1.0f);
    if (text.Turned) {
        glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    }
    font.DrawText(text.Text);
    glPopMatrix();
}

}  // namespace

GLuint BuildModelList(const MachineModel& model) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    // One glBegin covers every triangle. Each corner's normal is set before its vertex so lighting
    // uses it.
    glBegin(GL_TRIANGLES);
    for (const MeshTriangle& triangle : ModelTriangles(model)) {
        for (int corner = 0; corner < 3; ++corner) {
            const Vec3& n = triangle.Normals[corner];
            const Vec3& v = triangle.Corners[corner];
            glNormal3d(n.X, n.Y, n.Z);
            glVertex3d(v.X, v.Y, v.Z);
        }
    }
    glEnd();
    glEndList();
    return list;
}

void SetMaterial(int index) {
    const SceneMaterial& material = MaterialTable().at(index);
    glMaterialfv(GL_FRONT, GL_AMBIENT, material.Ambient.data());
    glMaterialfv(GL_FRONT, GL_DIFFUSE, material.Diffuse.data());
    glMaterialfv(GL_FRONT, GL_SPECULAR, material.Specular.data());
    // Shininess is applied to front faces only, like the colours above.
    glMaterialf(GL_FRONT, GL_SHININESS, material.Shininess());
}

void DrawShapes(const ShapeList& shapes, GlOutlineFont* font) {
    for (const SceneShape& shape : shapes) {
        glColor3f(shape.Colour.R, shape.Colour.G, shape.Colour.B);
        glLineWidth(shape.LineWidth);
        // Quad outlines and unfilled texts are drawn as lines; polygon mode also decides whether
        // glyph polygons are filled.
        const bool outlined = shape.Kind == ShapeKind::QuadOutline ||
                              (shape.Kind == ShapeKind::Text && !shape.Filled);
        glPolygonMode(GL_FRONT_AND_BACK, outlined ? GL_LINE : GL_FILL);
        switch (shape.Kind) {
            case ShapeKind::Quad:
            case ShapeKind::QuadOutline:
                // Points are taken in fours for quads, pairs for lines, and as one closed loop for
                // a line loop.
                glBegin(GL_QUADS);
                Vertices(shape.Points);
                glEnd();
                break;
            case ShapeKind::Lines:
                glBegin(GL_LINES);
                Vertices(shape.Points);
                glEnd();
                break;
            case ShapeKind::LineLoop:
                glBegin(GL_LINE_LOOP);
                Vertices(shape.Points);
                glEnd();
                break;
            case ShapeKind::Text:
                // A text is skipped without a font or an anchor point.
                if (font != nullptr && !shape.Points.empty()) {
                    DrawText(shape, *font);
                }
                break;
        }
    }
    // Restored so the caller's later drawing is not left with the last shape's width or fill mode.
    glLineWidth(1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}
