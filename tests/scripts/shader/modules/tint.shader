#version 150 core
in vec2 texCoord;
out vec4 outColor;
uniform usampler2D screenData;
uniform usampler2D overlayData;
uniform vec3 palette[256];
uniform vec2 screenSize;
uniform float time;
uniform int overlayCKey;
uniform vec4 tint;
uniform ivec2 shift;
uniform float gains[3];
uniform usampler2D extra;
void main() {
    ivec2 p = ivec2(texCoord * screenSize) + shift;
    uint s = texelFetch(screenData, p, 0).r;
    vec3 c = palette[s] * vec3(gains[0], gains[1], gains[2]);
    if (textureSize(overlayData, 0).x > 0) {
        uint o = texelFetch(overlayData, ivec2(texCoord * screenSize), 0).r;
        if (int(o) != overlayCKey) c = palette[o];
    }
    if (texelFetch(extra, ivec2(0, 0), 0).r == 1u) c = tint.rgb;
    if (time < 0.0) c = vec3(0.0);
    outColor = vec4(c, 1.0);
}
