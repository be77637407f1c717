#pragma once
// Fonts: the registry, the default font and the font system. Until fonts arrive the registry
// stays empty and no record has a font.
namespace bramo::gfx {

// Start of the font system (builds the default font once fonts exist).
void init_text();
// Deletes every font; with final false the default font is built again.
void freefonts(bool final);
// End of the font system.
void shutdown_text();

}  // namespace bramo::gfx
