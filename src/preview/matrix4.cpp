/*
 * Builds the 4 x 4 float matrices of the 3D view. Products and vector transforms sum in double and
 * round to float once per entry. Mat4 starts as the identity, so most builders set only the
 * entries that differ from it. The projection and camera matrices follow the classic OpenGL
 * glFrustum, glOrtho and gluLookAt formulas.
 */
#include "preview/matrix4.h"

#include <cmath>

namespace preview {

namespace {

constexpr double kPi = 3.141592653589793;

Vec3d minus(const Vec3d& a, const Vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3d cross(const Vec3d& a, const Vec3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3d normalised(const Vec3d& v) {
    const double length = std::sqrt(dot(v, v));
    // A zero vector is returned unchanged rather than divided by zero, so lookAtMatrix with eye ==
    // centre, or with forward parallel to up, yields zero rows instead of NaN.
    return length > 0 ? Vec3d{v.x / length, v.y / length, v.z / length} : v;
}

}  // namespace

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 result;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += double(a.at(row, k)) * b.at(k, column);
            result.at(row, column) = float(sum);
        }
    }
    return result;
}

Vec4d transform(const Mat4& matrix, const Vec4d& v) {
    const double in[4] = {v.x, v.y, v.z, v.w};
    double out[4];
    for (int row = 0; row < 4; ++row) {
        out[row] = 0;
        for (int k = 0; k < 4; ++k) out[row] += double(matrix.at(row, k)) * in[k];
    }
    return {out[0], out[1], out[2], out[3]};
}

Mat4 frustumMatrix(double left, double right, double bottom, double top, double zNear, double zFar) {
    Mat4 result;
    // Cleared first because the perspective matrix needs 0 at (3,3), where the identity default
    // would leave 1.
    result.m.fill(0);
    result.at(0, 0) = float(2 * zNear / (right - left));
    result.at(1, 1) = float(2 * zNear / (top - bottom));
    result.at(0, 2) = float((right + left) / (right - left));
    result.at(1, 2) = float((top + bottom) / (top - bottom));
    // Maps eye-space depth -zNear to -1 and -zFar to +1 after the divide. Example: zNear 1 and
    // zFar 3 give -2 here and -3 at (2,3); z = -3 then yields 3 / 3 = 1.
    result.at(2, 2) = float(-(zFar + zNear) / (zFar - zNear));
    // Makes w equal to -z, the distance in front of the eye, which gives the perspective divide.
    result.at(3, 2) = -1;
    result.at(2, 3) = float(-2 * zFar * zNear / (zFar - zNear));
    return result;
}

Mat4 orthoMatrix(double left, double right, double bottom, double top, double zNear, double zFar) {
    Mat4 result;
    result.at(0, 0) = float(2 / (right - left));
    result.at(1, 1) = float(2 / (top - bottom));
    result.at(2, 2) = float(-2 / (zFar - zNear));
    result.at(0, 3) = float(-(right + left) / (right - left));
    result.at(1, 3) = float(-(top + bottom) / (top - bottom));
    result.at(2, 3) = float(-(zFar + zNear) / (zFar - zNear));
    return result;
}

Mat4 lookAtMatrix(const Vec3d& eye, const Vec3d& centre, const Vec3d& up) {
    const Vec3d forward = normalised(minus(centre, eye));
    const Vec3d side = normalised(cross(forward, up));
    // Recomputed from side and forward, so the three axes stay orthogonal and unit length even
    // when up is not perpendicular to the view direction.
    const Vec3d upward = cross(side, forward);
    Mat4 result;
    result.at(0, 0) = float(side.x);
    result.at(0, 1) = float(side.y);
    result.at(0, 2) = float(side.z);
    result.at(1, 0) = float(upward.x);
    result.at(1, 1) = float(upward.y);
    result.at(1, 2) = float(upward.z);
    result.at(2, 0) = float(-forward.x);
    result.at(2, 1) = float(-forward.y);
    result.at(2, 2) = float(-forward.z);
    result.at(0, 3) = float(-dot(side, eye));
    result.at(1, 3) = float(-dot(upward, eye));
    // Positive because the third row holds -forward: -dot(-forward, eye) = dot(forward, eye).
    result.at(2, 3) = float(dot(forward, eye));
    return result;
}

Mat4 translationMatrix(double x, double y, double z) {
    Mat4 result;
    result.at(0, 3) = float(x);
    result.at(1, 3) = float(y);
    result.at(2, 3) = float(z);
    return result;
}

Mat4 scaleMatrix(double s) {
    Mat4 result;
    result.at(0, 0) = result.at(1, 1) = result.at(2, 2) = float(s);
    return result;
}

Mat4 rotationXMatrix(double degrees) {
    const double radians = degrees * kPi / 180;
    // Example: 90 degrees gives c = 0 and s = 1, so (0, 1, 0) becomes (0, 0, 1), turning Y into Z.
    const float c = float(std::cos(radians)), s = float(std::sin(radians));
    Mat4 result;
    result.at(1, 1) = c;
    result.at(1, 2) = -s;
    result.at(2, 1) = s;
    result.at(2, 2) = c;
    return result;
}

}  // namespace preview
