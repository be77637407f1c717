#version 150 core
in vec2 texCoord;
out vec4 outColor;
uniform usampler2D screenData;
uniform usampler2D overlayData;
uniform vec3 palette[256];
uniform vec2 screenSize;
uniform float time;
uniform int overlayCKey;
void main() {
    ivec2 p = ivec2(texCoord * screenSize);
    uint s = texelFetch(screenData, p, 0).r;
    vec3 c = palette[s];
    if (textureSize(overlayData, 0).x > 0) {
        uint o = texelFetch(overlayData, p, 0).r;
        if (int(o) != overlayCKey) c = palette[o];
    }
    c *= 0.9 + 0.1 * sin(time + texCoord.y * 200.0);
    outColor = vec4(c, 1.0);
}
