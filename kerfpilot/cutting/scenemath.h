#pragma once
// The little vector and matrix arithmetic of the machine scene: points in scene metres and the
// column-major 4 x 4 matrices that GL loads as they are.

#include <array>

struct Vec3 {
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;

    Vec3 operator+(const Vec3& o) const { return {X + o.X, Y + o.Y, Z + o.Z}; }
    Vec3 operator-(const Vec3& o) const { return {X - o.X, Y - o.Y, Z - o.Z}; }
    Vec3 operator*(double f) const { return {X * f, Y * f, Z * f}; }
    bool operator==(const Vec3&) const = default;
};

double Dot(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);

// Column-major, as glLoadMatrixd takes it.
struct Mat4 {
    std::array<double, 16> M{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    Mat4 operator*(const Mat4& o) const;
    // The point (w = 1) transformed, divided by its w.
    Vec3 Transform(const Vec3& p) const;

    static Mat4 Translation(const Vec3& t);
    // Degrees about the unit axis, as glRotated.
    static Mat4 Rotation(double degrees, const Vec3& axis);
    // As gluPerspective.
    static Mat4 Perspective(double fovYDegrees, double aspect, double zNear, double zFar);
};

// One face of an axis-aligned box: its outward normal and its corners, counter-clockwise as
// seen from outside.
struct BoxFace {
    Vec3 Normal;
    std::array<Vec3, 4> Corners;
};

enum BoxFaceIndex { kBoxRight, kBoxLeft, kBoxBack, kBoxFront, kBoxTop, kBoxBottom };

// Faces in the order of BoxFaceIndex: +x, -x, +y, -y, +z, -z.
std::array<BoxFace, 6> BoxFaces(const Vec3& min, const Vec3& max);
