#version 150 core
#define SHADE(x) vec4(x, x, x, 1.0)
out vec4 outColor;
uniform usampler2D screenData;
struct px_t { float v; };
void main() {
#ifdef GL_ES
  outColor = vec4(0.0);
#else
  px_t p = px_t(0.5);
  outColor = SHADE(p.v);
#endif
}
