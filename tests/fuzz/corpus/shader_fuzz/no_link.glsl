#version 150 core
out vec4 outColor;
vec4 elsewhere();
void main() { outColor = elsewhere(); }
