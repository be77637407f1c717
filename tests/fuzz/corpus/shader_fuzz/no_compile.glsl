#version 150 core
out vec4 outColor;
void main() { outColor = nope; }
