#pragma once
// GL drawing of the scene's meshes, materials and shape lists.

#include <GL/gl.h>

#include "kerfpilot/cutting/machinemodels.h"
#include "kerfpilot/cutting/sceneshapes.h"

class GlOutlineFont;

// Compiles the model into a new display list (not executed) and returns its name.
GLuint BuildModelList(const MachineModel& model);

// The front-face material of the table's entry.
void SetMaterial(int index);

// Draws the shapes with the current matrix; texts only with a font.
void DrawShapes(const ShapeList& shapes, GlOutlineFont* font);
