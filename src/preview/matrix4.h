// 4 x 4 float matrices in OpenGL's column-major order and the transforms the 3D view is built from.
#pragma once

#include <array>

namespace preview {

struct Vec3d {
    double x = 0, y = 0, z = 0;
};

struct Vec4d {
    double x = 0, y = 0, z = 0, w = 0;
};

// m[column * 4 + row], as glUniformMatrix4fv takes it without transposing.
struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float at(int row, int column) const { return m[column * 4 + row]; }
    float& at(int row, int column) { return m[column * 4 + row]; }
};

Mat4 operator*(const Mat4& a, const Mat4& b);
Vec4d transform(const Mat4& matrix, const Vec4d& v);

Mat4 frustumMatrix(double left, double right, double bottom, double top, double zNear, double zFar);
Mat4 orthoMatrix(double left, double right, double bottom, double top, double zNear, double zFar);
// A camera at eye looking at centre, with up as the screen's upward direction.
Mat4 lookAtMatrix(const Vec3d& eye, const Vec3d& centre, const Vec3d& up);
Mat4 translationMatrix(double x, double y, double z);
Mat4 scaleMatrix(double s);
Mat4 rotationXMatrix(double degrees);

}  // namespace preview
