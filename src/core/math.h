#pragma once
// Engine maths (angles in turns: 1.0 is a full circle) and the seeded random generator.
// Every double-to-integer conversion here is defined for NaN and out-of-range values, and
// integer products wrap in unsigned arithmetic.
#include "core/math_bridge.h"
#include "core/types.h"

namespace bramo::math {

// Trigonometry in turns
// Polynomial cosine and sine, clamped to [-1, 1]; sin(x) = cos(x - 0.25).
double cos(double turns);
double sin(double turns);
// Direction of the vector (x, y) in turns, -0.5 to 0.5; note that x comes first.
double atan2(double x, double y);
// Triangle wave of period 1: 1 at whole numbers, -1 halfway between.
double twv(double x);
// Signed shortest difference from a to b on a circle of that period.
double warp(double a, double b, double period);

// Distances and interpolation
double dist(double x1, double y1, double x2, double y2);
double dist(double dx, double dy);
double sqrdist(double x1, double y1, double x2, double y2);
double sqrdist(double dx, double dy);
// (1 - t) a + t b; t is not limited to 0 to 1.
double lerp(double a, double b, double t);

// Powers, rounding, signs and remainders
double sqr(double x);
int sqr(int x);  // wraps
double cub(double x);
int cub(int x);  // wraps
double pow(double x, double y);
double sqrt(double x);
double flr(double x);
double round(double x);  // halves away from zero
double ceil(double x);
double abs(double x);
int abs(int x);       // the most negative int stays as it is
double sgn(double x);  // -1 below 0, else 1 (also for 0 and NaN)
double sgn(int x);
// Remainder made non-negative: from 0 up to, not including, |b|.
double mod(double a, double b);
int mod(int a, int b);  // 0 when b is 0

// Random numbers: a five-word xorshift generator with a multiplied output
extern u32 x, y, z, w, v;
extern u32 sri;  // time seedings so far, mixed into the time seed
// Seeds from a number: the same seed always gives the same sequence.
void srand(int seed);
// Seeds from the date, the time, the clock and a call counter.
void srand();
// The next 32-bit output as a signed integer.
int rnd();
// Uniform from 0 to n, both ends possible.
double rnd(double n);
double rnd(int n);
// The next output modulo n, both unsigned; 0 (without drawing) when n is 0.
int irnd(int n);
// flr(rnd(n)) as an int, saturating outside the int range.
int irnd(double n);
// The next output on a copy of the state: what the generator gives next, without advancing it.
u32 _peek_next();

}  // namespace bramo::math
