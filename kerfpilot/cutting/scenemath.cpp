/*
 * Does the small vector and matrix arithmetic of the scene. Matrices are stored column-major,
 * element (row, col) at M[col * 4 + row], so every loop indexes them that way. Products compose
 * transforms, Transform applies one to a point with the divide by w, and the Rotation and
 * Perspective builders give matrices of the GL forms named in the header. BoxFaces gives the six
 * faces of a box from its smaller and larger corners.
 */
#include "kerfpilot/cutting/scenemath.h"

#include <cmath>
#include <numbers>

double Dot(const Vec3& a, const Vec3& b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                // The product is this * o, so o acts on points first: Translation() * Rotation()
                // turns the machine, then moves it.
                sum += M[k * 4 + row] * o.M[col * 4 + k];
            }
            r.M[col * 4 + row] = sum;
        }
    }
    return r;
}

Vec3 Mat4::Transform(const Vec3& p) const {
    const double in[4] = {p.X, p.Y, p.Z, 1.0};
    double out[4] = {};
    for (int row = 0; row < 4; ++row) {
        for (int k = 0; k < 4; ++k) {
            out[row] += M[k * 4 + row] * in[k];
        }
    }
    // For an affine matrix w stays 1; for a projection this is the perspective divide.
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

Mat4 Mat4::Translation(const Vec3& t) {
    Mat4 r;
    r.M[12] = t.X;
    r.M[13] = t.Y;
    r.M[14] = t.Z;
    return r;
}

Mat4 Mat4::Rotation(double degrees, const Vec3& axis) {
    // Degrees to radians; the axis is used as given and must be of unit length for a pure
    // rotation.
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double x = axis.X, y = axis.Y, z = axis.Z;
    Mat4 r;
    r.M = {x * x * (1 - c) + c,
           y * x * (1 - c) + z * s,
           x * z * (1 - c) - y * s,
           0,
           x * y * (1 - c) - z * s,
           y * y * (1 - c) + c,
           y * z * (1 - c) + x * s,
           0,
           x * z * (1 - c) + y * s,
           y * z * (1 - c) - x * s,
           z * z * (1 - c) + c,
           0,
           0,
           0,
           0,
           1};
    return r;
}

Mat4 Mat4::Perspective(double fovYDegrees, double aspect, double zNear, double zFar) {
    // f is the cotangent of half the field of view: 45 degrees gives about 2.414.
    const double f = 1.0 / std::tan(fovYDegrees * std::numbers::pi / 360.0);
    Mat4 r;
    r.M = {f / aspect,
           0,
           0,
           0,
           0,
           f,
           0,
           0,
           0,
           0,
           (zFar + zNear) / (zNear - zFar),
           -1,
           0,
           0,
           2 * zFar * zNear / (zNear - zFar),
           0};
    return r;
}

// a must be the smaller corner and b the larger for the normals to face outward.
std::array<BoxFace, 6> BoxFaces(const Vec3& a, const Vec3& b) {
    return {{
        {{1, 0, 0}, {{{b.X, a.Y, a.Z}, {b.X, b.Y, a.Z}, {b.X, b.Y, b.Z}, {b.X, a.Y, b.Z}}}},
        {{-1, 0, 0}, {{{a.X, a.Y, a.Z}, {a.X, a.Y, b.Z}, {a.X, b.Y, b.Z}, {a.X, b.Y, a.Z}}}},
        {{0, 1, 0}, {{{a.X, b.Y, a.Z}, {a.X, b.Y, b.Z}, {b.X, b.Y, b.Z}, {b.X, b.Y, a.Z}}}},
        {{0, -1, 0}, {{{a.X, a.Y, a.Z}, {b.X, a.Y, a.Z}, {b.X, a.Y, b.Z}, {a.X, a.Y, b.Z}}}},
        {{0, 0, 1}, {{{a.X, a.Y, b.Z}, {b.X, a.Y, b.Z}, {b.X, b.Y, b.Z}, {a.X, b.Y, b.Z}}}},
        {{0, 0, -1}, {{{a.X, a.Y, a.Z}, {a.X, b.Y, a.Z}, {b.X, b.Y, a.Z}, {b.X, a.Y, a.Z}}}},
    }};
}
