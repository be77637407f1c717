#include "core/system.h"

#include <SDL.h>

#include "core/debug.h"
#include "platform/window_system.h"

namespace bramo {

namespace {
// Copies of the last locale handed out by syslang.
std::string __lang, __country;
}  // namespace

int sysbat(bool* on_battery, int* seconds) {
    int secs = -1, percent = -1;
    const SDL_PowerState st = SDL_GetPowerInfo(&secs, &percent);
    if (on_battery) *on_battery = st == SDL_POWERSTATE_ON_BATTERY;
    if (seconds) *seconds = secs;
    return percent;
}

void syslang(const char** language, const char** country) {
    const char* lang_out = nullptr;
    const char* country_out = nullptr;
    if (SDL_Locale* list = SDL_GetPreferredLocales()) {
        if (list[0].language != nullptr) {
            __lang = list[0].language;
            lang_out = __lang.c_str();
            if (list[0].country != nullptr) {
                __country = list[0].country;
                country_out = __country.c_str();
            }
        }
        SDL_free(list);
    }
    if (language) *language = lang_out;
    if (country) *country = country_out;
}

void url(const std::string& address) {
    // SDL starts xdg-open with the address as its single argument (no shell is involved), so
    // spaces, quotes, ';' or '$(...)' in it reach the opener unchanged.
    SDL_OpenURL(address.c_str());
}

}  // namespace bramo

namespace bramo::debug {

void clipboard(const std::string& text) {
    if (const std::size_t limit = platform::text_limit(); text.size() > limit) {
        w_log("Could not set clipboard text: " + std::to_string(text.size()) +
              " bytes are more than the window system takes (" + std::to_string(limit) + ").");
        return;
    }
    SDL_SetClipboardText(text.c_str());
}

std::string clipboard() {
    if (!SDL_HasClipboardText()) return {};
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

}  // namespace bramo::debug
