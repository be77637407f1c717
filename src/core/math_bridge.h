#pragma once
// The bridge between the engine maths and the system's maths library: each function does exactly
// what the system function of the same meaning does, plus the engine's own polynomial cosine.

namespace bramo::math {

// cos(2 pi turns) by a fixed polynomial on the angle reduced in single precision.
double __cosf7(double turns);
// The system's cosine and sine of an angle in radians.
double __cos(double radians);
double __sin(double radians);
// The system's two-argument arctangent of (y, x).
double __atan2(double y, double x);
// Power, square root, rounding and absolute values of the system library.
double __pow(double x, double y);
double __sqrt(double x);
double __floor(double x);
double __round(double x);  // halves away from zero
double __ceil(double x);
double __abs(double x);
int __abs(int x);  // the most negative int stays as it is
// Remainder with the sign of a.
double __fmod(double a, double b);

}  // namespace bramo::math
