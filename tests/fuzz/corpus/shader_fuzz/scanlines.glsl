#version 150 core
in vec2 texCoord;
out vec4 outColor;
uniform usampler2D screenData;
uniform vec3 palette[256];
uniform vec2 screenSize;
uniform vec4 tint;
uniform float weights[3];
vec3 fetch(vec2 at) { return palette[texture(screenData, at).r]; }
void main() {
    vec2 px = 1.0 / screenSize;
    vec3 c = fetch(texCoord) * weights[1] + fetch(texCoord - vec2(px.x, 0.0)) * weights[0]
           + fetch(texCoord + vec2(px.x, 0.0)) * weights[2];
    float line = mod(floor(texCoord.y * screenSize.y * 2.0), 2.0);
    for (int i = 0; i < 3; i++) c = mix(c, tint.rgb, 0.05);
    outColor = vec4(c * (0.75 + 0.25 * line), 1.0);
}
