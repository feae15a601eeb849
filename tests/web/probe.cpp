// The browser's side of the web build before the game's front end exists: SDL2 and SDL2_mixer
// built for wasm open a WebGL2 context and the audio device in a page, draw a few frames and
// say so on the console, where the browser test (webgl2_probe.js) reads it.
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_opengles2.h>
#include <emscripten.h>

#include <cstdio>

namespace {

SDL_Window* window = nullptr;
int frames = 0;

void frame() {
  // A colour the test finds in its screenshot of the page.
  glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(window);
  if (++frames == 10) {
    std::printf("probe: frames %d\n", frames);
    emscripten_cancel_main_loop();
  }
}

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) {
    std::printf("probe: SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  window = SDL_CreateWindow("probe", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 200, SDL_WINDOW_OPENGL);
  SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!gl) {
    std::printf("probe: no OpenGL ES 3 context: %s\n", SDL_GetError());
    return 1;
  }
  std::printf("probe: GL_VERSION %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) std::printf("probe: audio open\n");
  else std::printf("probe: audio failed: %s\n", Mix_GetError());
  // The game's long sounds are Ogg Vorbis: this build's mixer decodes one whole (stb_vorbis) and plays it.
  int rate = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  if (Mix_Chunk* ogg = Mix_LoadWAV("/menu_music.ogg")) {
    const double seconds = static_cast<double>(ogg->alen) / (rate * channels * (SDL_AUDIO_BITSIZE(format) / 8));
    std::printf("probe: ogg %.3f s, played on channel %d\n", seconds, Mix_PlayChannel(-1, ogg, 0));
  } else {
    std::printf("probe: ogg failed: %s\n", Mix_GetError());
  }
  emscripten_set_main_loop(frame, 0, 0);
  return 0;
}
